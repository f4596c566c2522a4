// The WAV header reader's source over a ByteStream: the converting input's
// file, or memory in tests. A failed read raises the read error of the step
// under way for the file's name. A move past the end is not noticed here;
// the next header read then fails.
#pragma once

#include <string>
#include <utility>

#include "ByteStream.h"
#include "WaveHeaderSource.h"

class StreamHeaderSource : public WaveHeaderSource {
 public:
  // `stream` must outlive the source; its position is where the header starts.
  StreamHeaderSource(ByteStream& stream, std::string fileName) : stream_(stream), fileName_(std::move(fileName)) {}

  void ReadExactly(void* bytes, std::size_t count) override;
  bool ReadIfThere(void* bytes, std::size_t count) override;
  void Move(std::int64_t count) override;
  std::int64_t Position() const override { return stream_.Position(); }
  void Begin(FileErrorKind step) override { step_ = step; }
  [[noreturn]] void Fail() override;

 private:
  ByteStream& stream_;
  std::string fileName_;
  FileErrorKind step_ = FileErrorKind::NoStep;
};
