#include "PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "FileErrors.h"

namespace {

// Keeps errno as the failing call left it, for callers that show it.
EWriteError CannotCreate(const std::string& output) {
  const int code = errno;
  EWriteError error(ErrorParts{output, "can not be created", std::strerror(code)});
  errno = code;
  return error;
}

// A hidden name in `folder` that fits wherever a file name fits, whatever
// the output's own name is; unique while nobody else takes it first.
std::string ShortName(const std::filesystem::path& folder) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::string name = ".ruvowf-";
  for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return (folder / name).string();
}

}  // namespace

PendingOutput::PendingOutput(const std::string& output) : output_(output) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A link is replaced at its target, as writing through it would.
  if (fs::is_symlink(output, error)) output_ = fs::weakly_canonical(output, error).string();
  const fs::path target(output_);
  folder_ = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  // A file without a name: nothing is left of it when the program dies
  // before the end, and no name of the output's length has to fit.
  const int anonymous = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (anonymous >= 0) {
    file_ = FileDescriptor(anonymous);
    path_ = "/proc/self/fd/" + std::to_string(anonymous);
    return;
  }
  // File systems without unnamed files get a short hidden name.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw CannotCreate(output);
  std::string pattern = (fs::path(folder_) / ".ruvowf-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw CannotCreate(output);
  // mkstemp makes the file private; give it the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  path_ = pattern;
  named_ = true;
}

PendingOutput::~PendingOutput() {
  if (named_ && !committed_) std::remove(path_.c_str());
}

void PendingOutput::Commit() {
  if (committed_) return;
  std::string written = path_;
  if (!named_) {
    // The unnamed file gets a short name first, then the output's place.
    for (int attempt = 1;; ++attempt) {
      written = ShortName(folder_);
      if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, written.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt == 100) {
        throw EWriteError(ErrorParts{output_, "can not be replaced", std::strerror(errno)});
      }
    }
  }
  if (std::rename(written.c_str(), output_.c_str()) != 0) {
    const int code = errno;
    if (!named_) std::remove(written.c_str());
    throw EWriteError(ErrorParts{output_, "can not be replaced", std::strerror(code)});
  }
  committed_ = true;
}
