// A seekable source of bytes: a file, or memory in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A read that had to return a fixed number of bytes came back short.
class StreamReadError : public std::runtime_error {
 public:
  StreamReadError() : std::runtime_error("Stream read error") {}
};

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `count` bytes; fewer only at the end of the data. Raises on
  // a failure of the system.
  virtual std::size_t Read(void* destination, std::size_t count) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
  // False when the position cannot be taken (negative, or a failing device).
  virtual bool Seek(std::int64_t position) = 0;
};

class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* destination, std::size_t count) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  bool Seek(std::int64_t position) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};
