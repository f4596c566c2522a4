// Reads a RIFF WAVE header in steps, for both readers of WAV files: the
// form ("RIFF" or "RF64", "WAVE"), the fmt chunk (after the chunks a
// recorder puts before it), and the walk to "data". Between the steps each
// reader runs its own checks, in its own order, so that every file keeps
// the message that reader gives.
//
// Each step begins its error kind on the source: a read that fails, or a
// header that is not what the step looks for, raises that step's error.
// The chunks are walked as RiffChunks.h says (odd sizes, padding). An RF64
// form's sizes are read from its ds64 chunk: the data chunk's size is the
// one there whatever its 32-bit size holds, so no byte far past the header
// decides how the file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "RiffChunks.h"
#include "WaveHeaderSource.h"

// Where the parts of the header stand, as far as the steps have come.
struct WaveHeaderLayout {
  bool Large = false;               // an RF64 form, whose sizes stand in its ds64 chunk
  std::uint32_t FormatSize = 0;     // the fmt chunk's size, as the file has it
  std::int64_t FormatOffset = 0;    // where the fmt bytes start
  std::size_t FormatBytesRead = 0;  // the fmt bytes read into the caller's buffer
  std::uint64_t DataSize = 0;       // the data chunk's size, from ds64 in an RF64 form
  std::int64_t DataOffset = 0;      // where the samples start
};

class WaveHeaderReader {
 public:
  // The fixed part of every fmt chunk; a shorter one counts as none.
  static constexpr std::uint32_t kFormatMinimum = 16;

  // Reads from the source's position, the file's start.
  explicit WaveHeaderReader(WaveHeaderSource& source) : source_(source) {}

  // "RIFF" or "RF64", then "WAVE", the ds64 sizes of an RF64 form and the
  // header of the chunk after them.
  void ReadForm();
  // Finds "fmt " and reads its first bytes into `format`, as many as it
  // holds and the chunk has. Bytes read before a read fails stay there.
  void ReadFormatChunk(std::span<std::uint8_t> format);
  // Moves past the fmt bytes not read, under the step under way: the
  // caller's, who may have begun one of its own.
  void SkipRestOfFormat();
  // Walks the chunks after the fmt chunk to "data" and stands at its first
  // byte.
  void WalkToData();

  const WaveHeaderLayout& Layout() const { return layout_; }

 private:
  void ReadDs64();

  WaveHeaderSource& source_;
  ChunkHeader first_;  // the chunk header after "WAVE" (after ds64 in RF64)
  Ds64Sizes ds64_;
  WaveHeaderLayout layout_;
};
