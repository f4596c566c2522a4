// A file read through a buffer, as a ByteStream: the frame search reads a
// byte at a time, which must not cost a system call each.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "FileDescriptor.h"
#include "FileStamp.h"

class FileStream : public ByteStream {
 public:
  // Opens the regular file `path` for reading, at once whatever it is;
  // raises EFilerError with the system's text when it cannot, and for a
  // folder, a pipe or a device.
  explicit FileStream(const std::string& path);

  // Raises EFilerError with the system's text when the system reports a
  // failed read.
  std::size_t Read(void* destination, std::size_t count) override;
  // Once `stop` is set, a read that needs the file raises EFilerError
  // "was stopped": a long search can be given up from another thread.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_.store(stop); }

  std::int64_t Position() const override { return position_; }
  // The size at opening; once a read found the file shorter, where it
  // ended then.
  std::int64_t Size() const override { return size_; }
  bool Seek(std::int64_t position) override;
  std::optional<FileStamp> Stamp() const { return FileStamp::Of(file_.Get()); }

 private:
  std::string path_;
  FileDescriptor file_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
  // Bytes of the file from bufferStart_ on.
  std::vector<std::uint8_t> buffer_;
  std::int64_t bufferStart_ = 0;
  // Set by the thread that opens while a decoding thread may read.
  std::atomic<const std::atomic<bool>*> stop_{nullptr};
};
