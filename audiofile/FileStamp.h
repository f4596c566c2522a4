// What tells, without reading it, that an open file is no longer the one
// that was opened: the file itself (device and inode), its size and the
// time its content last changed. A file written over in place keeps its
// name and often its size, but the system moves its modification time; a
// reader compares the stamp at its end with the one taken at opening,
// where the content read cannot be checked against anything.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>

class FileStamp {
 public:
  // The stamp of the open file `fd`; nothing when the system cannot tell.
  static std::optional<FileStamp> Of(int fd);

  bool operator==(const FileStamp& other) const;

 private:
  FileStamp() = default;

  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  timespec modified_{};
};
