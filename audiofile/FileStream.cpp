#include "FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileErrors.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

[[noreturn]] void Raise(const std::string& path, const char* what) {
  throw EFilerError(ErrorParts{path, what, std::strerror(errno)});
}

}  // namespace

FileStream::FileStream(const std::string& path) : path_(path) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever
  // if none comes; only regular files are read, so the flag changes nothing
  // else.
  file_ = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file_.IsOpen()) Raise(path, "can not be opened");
  struct stat info {};
  if (::fstat(file_.Get(), &info) != 0) Raise(path, "can not be opened");
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    Raise(path, "can not be opened");
  }
  if (!S_ISREG(info.st_mode)) throw EFilerError(ErrorParts{path, "is not a regular file", {}});
  size_ = info.st_size;
  ::posix_fadvise(file_.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  buffer_.reserve(kBufferSize);
}

bool FileStream::Seek(std::int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}

std::size_t FileStream::Read(void* destination, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  std::size_t done = 0;
  while (done < count && position_ < size_) {
    const std::int64_t bufferEnd = bufferStart_ + static_cast<std::int64_t>(buffer_.size());
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
      const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t n = std::min(count - done, buffer_.size() - offset);
      std::memcpy(out + done, buffer_.data() + offset, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
      continue;
    }
    if (const std::atomic<bool>* stop = stop_.load(); stop && stop->load(std::memory_order_relaxed)) {
      throw EFilerError(ErrorParts{path_, "was stopped", {}});
    }
    // Refill from the current position.
    buffer_.resize(kBufferSize);
    ssize_t got;
    do {
      got = ::pread(file_.Get(), buffer_.data(), kBufferSize, position_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      buffer_.clear();
      Raise(path_, "can not be read");
    }
    buffer_.resize(static_cast<std::size_t>(got));
    bufferStart_ = position_;
    if (got == 0) {
      // The file is shorter than it was: its end is here now, so that no
      // reader takes the end for damage before it.
      size_ = position_;
      break;
    }
  }
  return done;
}
