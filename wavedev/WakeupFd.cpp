#include "WakeupFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

WakeupFd::WakeupFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeupFd::WakeupFd(WakeupFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WakeupFd& WakeupFd::operator=(WakeupFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WakeupFd::~WakeupFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeupFd::Signal() const noexcept {
  const std::uint64_t one = 1;
  // The counter cannot reach its limit in practice; EAGAIN would still leave
  // the descriptor readable, which is all a wake-up needs.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

void WakeupFd::Clear() const noexcept {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
}
