#include "FileDescriptor.h"

#include <unistd.h>

#include <utility>

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  if (fd_ < 0) return true;
  // On Linux the descriptor is gone even when close() fails, so it must
  // not be retried.
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0;
}
