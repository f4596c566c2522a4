// Owns one POSIX file descriptor and closes it exactly once.
#pragma once

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }

  // Closes now and reports what close() said: false (with errno set) when
  // the system reports an error, for example data it could not store.
  // The descriptor is released either way.
  bool Close();

 private:
  int fd_ = -1;
};
