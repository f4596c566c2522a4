// What the WAV header reader needs of a file: the chunk walk's reads and
// moves, where it stands, and the error of the step under way. Each reader
// of WAV files gives its own: the file as it reads it, with its own name
// and its own way to fail; tests give one over memory.
#pragma once

#include <cstdint>

#include "FileErrorKinds.h"
#include "RiffChunks.h"

class WaveHeaderSource : public ChunkSource {
 public:
  // Bytes from the file's start to where the next read starts.
  virtual std::int64_t Position() const = 0;
  // From now on a read that fails, and Fail(), raise `step`'s error.
  virtual void Begin(FileErrorKind step) = 0;
  // The header is not what the step under way looks for.
  [[noreturn]] virtual void Fail() = 0;
};
