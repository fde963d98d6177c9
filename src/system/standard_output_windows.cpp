// Windows: the C runtime opens standard output in text mode, which writes every "\n" as
// "\r\n". Binary mode leaves the bytes alone.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

#include "standard_output.h"

namespace {

// Standard output or error going to a file or a pipe, which the console must leave alone.
bool Redirected(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Puts the console under the C runtime's descriptor and its stream. A runtime that found no
// handle at start-up may have left the stream without a descriptor (Wine's does; freopen then
// fails), so the stream is given it directly.
void ToConsole(std::FILE* stream, int descriptor, DWORD which) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  const int opened = _open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_WRONLY);
  if (opened < 0) {
    CloseHandle(console);
    return;
  }
  std::fflush(stream);
  _dup2(opened, descriptor);
  _close(opened);
  stream->_file = descriptor;
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

}  // namespace

void WriteStandardOutputAsBytes() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

void UseParentConsole() {
  const bool outputRedirected = Redirected(STD_OUTPUT_HANDLE);
  const bool errorRedirected = Redirected(STD_ERROR_HANDLE);
  // Fails without a parent console, and where the process has a console already.
  if ((outputRedirected && errorRedirected) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
    return;
  }
  if (!outputRedirected) {
    ToConsole(stdout, 1, STD_OUTPUT_HANDLE);
  }
  if (!errorRedirected) {
    ToConsole(stderr, 2, STD_ERROR_HANDLE);
  }
}

// Windows has no SIGPIPE: a write to a closed pipe fails by itself.
void ReportClosedPipes() {}
