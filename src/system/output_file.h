// A file written for the person who asked for it, checked to the last byte: every write, the
// final flush and the close. The first failure is reported once on standard error, naming the
// file and the reason; what is written after it is dropped, and the process is marked so that
// it ends with a status that is not 0. Every writer of the program and its tools goes through
// here, so a full disk, a closed pipe or a vanished folder is never taken for success.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "files.h"

class OutputFile {
 public:
  // Opens the file at `path` (UTF-8) for writing, emptied, in binary so that its lines end in
  // "\n" on every system. `what` names it in messages ("the trace"). Throws
  // std::runtime_error naming the file and the reason when it cannot be opened.
  OutputFile(std::string_view what, const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes the bytes; false once this or an earlier write has failed.
  bool Write(std::string_view bytes);

  // Writes one printf-style line of at most a few hundred bytes, without allocating.
  template <class... Values>
  bool Print(const char* format, Values... values) {
    std::array<char, 512> line{};
    const int length = std::snprintf(line.data(), line.size(), format, values...);
    const auto written = static_cast<std::size_t>(length < 0 ? 0 : length);
    return Write({line.data(), written < line.size() ? written : line.size() - 1});
  }

  // Hands everything written so far to the system; false once anything has failed.
  bool Flush();

  // Flushes and closes the file (standard output is flushed, and stays open); false when that
  // or anything before it failed. Later writes are dropped.
  bool Close();

  bool Failed() const { return failed_; }

  // Standard output, checked like any file.
  static OutputFile& StandardOutput();

 private:
  struct StandardOutputTag {};
  explicit OutputFile(StandardOutputTag);

  bool Fail();
  void Link();
  void Unlink();

  std::string name_;           // as messages give it: the trace "run.trace"
  FileHandle owned_;           // the file opened here; empty for standard output
  std::FILE* file_ = nullptr;  // where writes go until it is closed
  bool failed_ = false;
  OutputFile* previous_ = nullptr;  // the files still open, for CloseOutputFiles
  OutputFile* next_ = nullptr;
};

// The name the reports start with ("quorvel", "quorvel-replay"); "quorvel" unless set.
void NameProgramInReports(const char* program);

// Closes every output file still open, checked, and flushes standard output. The program's
// end calls it before it chooses its status, which it returns: 0, or ExitFailure when any
// write of the process failed.
int CloseOutputFiles();

// The first write failure's report, without the program's name; empty while none has failed.
const char* FirstWriteFailure();
