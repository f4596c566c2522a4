// An eventfd that one thread signals and another waits on through its event
// loop. Signal is a single write(2): no allocation, no user-space lock.
#pragma once

class WakeupFd {
 public:
  // Throws std::system_error when the system has no descriptor left.
  WakeupFd();
  WakeupFd(WakeupFd&& other) noexcept;
  WakeupFd& operator=(WakeupFd&& other) noexcept;
  WakeupFd(const WakeupFd&) = delete;
  WakeupFd& operator=(const WakeupFd&) = delete;
  ~WakeupFd();

  int Descriptor() const { return fd_; }
  void Signal() const noexcept;
  // Takes the pending signals, so the descriptor is no longer readable.
  void Clear() const noexcept;

 private:
  int fd_ = -1;
};
