// The single-instance lock: an exclusive flock on a lock file in the user's
// private runtime folder, held from construction until Release() or the
// object's end. The kernel drops the lock with the last descriptor, so a
// crashed or killed instance never leaves a stale lock; the file itself
// stays and is reused. The descriptor is closed on exec, so a program this
// one starts never inherits the lock.
#pragma once

#include <string>

class InstanceLock {
 public:
  // Tries to take the lock "<name>.lock" without waiting.
  explicit InstanceLock(const std::string& name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock: this is a second instance.
  // False both when this object holds it and when no lock could be made at
  // all (no private folder, unreadable lock file), so that a broken lock
  // never keeps the program from starting.
  bool HeldByAnotherInstance() const { return heldElsewhere_; }
  bool IsHeld() const { return fd_ >= 0; }

  // Gives the lock up, for example before starting a copy of the program
  // that must become the first instance. Safe to call more than once.
  void Release();

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};
