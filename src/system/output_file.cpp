#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "exit_status.h"

namespace {

// Nothing here needs destruction: a file kept open in a static may close at the process's
// end, after other statics are gone.
OutputFile* firstOpen = nullptr;
const char* programName = "quorvel";
std::array<char, 512> firstFailure{};  // empty while no write has failed

// The system's reason for the failure just seen; a stream that failed earlier, out of our
// sight, leaves none.
std::string Reason() {
  return errno != 0 ? std::strerror(errno) : "the write failed";
}

}  // namespace

OutputFile::OutputFile(std::string_view what, const std::string& path)
    : name_(std::string(what) + " \"" + path + "\"") {
  errno = 0;
  owned_ = OpenFile(path, "wb");
  if (!owned_) {
    throw std::runtime_error("cannot write " + name_ + ": " + Reason());
  }
  file_ = owned_.get();
  Link();
}

// Standard output belongs to the process, which flushes it last (CloseOutputFiles), so it is
// never in the list of files to close.
OutputFile::OutputFile(StandardOutputTag) : name_("standard output"), file_(stdout) {}

OutputFile::~OutputFile() {
  Close();
}

OutputFile& OutputFile::StandardOutput() {
  static OutputFile output{StandardOutputTag{}};
  return output;
}

bool OutputFile::Write(std::string_view bytes) {
  if (failed_ || file_ == nullptr) {
    return false;
  }
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return Fail();
  }
  return true;
}

bool OutputFile::Flush() {
  if (failed_ || file_ == nullptr) {
    return !failed_;
  }
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    return Fail();
  }
  return true;
}

bool OutputFile::Close() {
  if (!owned_) {
    return Flush();
  }
  const bool flushed = Flush();
  Unlink();
  file_ = nullptr;
  errno = 0;
  // Closing is the last chance the system has to refuse the bytes (a full disk behind a
  // network file system, say), so it is checked like a write.
  if (std::fclose(owned_.release()) != 0 && flushed) {
    return Fail();
  }
  return !failed_;
}

bool OutputFile::Fail() {
  if (!failed_) {
    failed_ = true;
    const std::string message = "cannot write " + name_ + ": " + Reason();
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::fflush(stderr);
    if (firstFailure[0] == '\0') {
      std::snprintf(firstFailure.data(), firstFailure.size(), "%s", message.c_str());
    }
  }
  return false;
}

void OutputFile::Link() {
  next_ = firstOpen;
  if (next_ != nullptr) {
    next_->previous_ = this;
  }
  firstOpen = this;
}

void OutputFile::Unlink() {
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else if (firstOpen == this) {
    firstOpen = next_;
  }
  if (next_ != nullptr) {
    next_->previous_ = previous_;
  }
  previous_ = nullptr;
  next_ = nullptr;
}

void NameProgramInReports(const char* program) {
  programName = program;
}

int CloseOutputFiles() {
  while (firstOpen != nullptr) {
    firstOpen->Close();
  }
  OutputFile::StandardOutput().Close();
  return firstFailure[0] == '\0' ? 0 : ExitFailure;
}

const char* FirstWriteFailure() {
  return firstFailure.data();
}
