/*
 * Takes a file's identity, size and modification time from fstat on an open descriptor, and
 * compares two such stamps.
 */
#include "FileStamp.h"

#include <sys/stat.h>

std::optional<FileStamp> FileStamp::Of(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device_ = info.st_dev;
  stamp.inode_ = info.st_ino;
  stamp.size_ = info.st_size;
  stamp.modified_ = info.st_mtim;
  return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
  // Nanoseconds count too, so a same-size rewrite within one second can still differ.
  return device_ == other.device_ && inode_ == other.inode_ && size_ == other.size_ &&
         modified_.tv_sec == other.modified_.tv_sec && modified_.tv_nsec == other.modified_.tv_nsec;
}
