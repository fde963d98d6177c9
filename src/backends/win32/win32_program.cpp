// Starting and ending the process on Win32, its clock, its folder and its fatal reports.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "backend.h"
#include "backend_name.h"
#include "output_file.h"
#include "platform.h"
#include "win32_api.h"

int RunProgram() {
  NameBackend("Win32");
  Form_Load();
  win32::CloseWindow();
  return CloseOutputFiles();
}

// The files the run wrote are closed before the status is chosen: a write that failed while
// the game played ends it with a status that is not 0.
void End() {
  win32::CloseWindow();
  std::exit(CloseOutputFiles());
}

// Standard error reaches a console or a pipe when there is one; a program started from the
// desktop has neither, and the message box is what its user sees.
void ReportFatalError(const std::string& message) {
  std::cerr << message << std::endl;
  win32::CloseWindow();
  win32::ShowErrorBox("Quorvel", message);
  std::exit(EXIT_FAILURE);
}

std::int32_t GetTickCount() {
  return static_cast<std::int32_t>(win32::TickCount());
}
