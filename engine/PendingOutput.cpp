#include "PendingOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "FileErrors.h"

namespace {

// Keeps errno as the failing call left it, for callers that show it.
EWriteError CannotCreate(const std::string& output) {
  const int code = errno;
  EWriteError error(ErrorParts{output, "can not be created", std::strerror(code)});
  errno = code;
  return error;
}

}  // namespace

PendingOutput::PendingOutput(const std::string& output) : output_(output), path_(output) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A link is replaced at its target, as writing through it would.
  if (fs::is_symlink(output, error)) output_ = fs::weakly_canonical(output, error).string();
  const fs::path target(output_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".ruvowf-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw CannotCreate(output);
  // mkstemp makes the file private; give it the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  path_ = pattern;
  temporary_ = true;
}

PendingOutput::~PendingOutput() {
  if (temporary_) std::remove(path_.c_str());
}

void PendingOutput::Commit() {
  if (!temporary_) return;
  if (std::rename(path_.c_str(), output_.c_str()) != 0) {
    throw EWriteError(ErrorParts{output_, "can not be replaced", std::strerror(errno)});
  }
  temporary_ = false;
}
