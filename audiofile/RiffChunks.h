// The chunk walk of a RIFF WAVE header, shared by the WAV reader and the
// converting input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct ChunkHeader {
  std::uint8_t bytes[8] = {};

  bool HasId(const char* id) const;
  std::uint32_t Size() const;
  // Chunk ids are four printable ASCII characters; anything else means the
  // bytes are not a chunk header.
  bool LooksLikeChunk() const;
};

// An RF64 file is a RIFF WAVE file whose form and data chunk may pass 4 GiB:
// their 32-bit sizes say kSizeInDs64, and the real ones stand in the "ds64"
// chunk, the first after the form type. Its body starts with the form's
// size, the data chunk's size and the frame count, 64 bits each; a table
// of other chunks' sizes may follow, which no sound writer fills and which
// is not read.
inline constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;
inline constexpr std::uint32_t kDs64Minimum = 24;

struct Ds64Sizes {
  std::uint64_t Form = 0;
  std::uint64_t Data = 0;
  std::uint64_t Frames = 0;
};

// The sizes from the first kDs64Minimum bytes of a ds64 chunk's body.
Ds64Sizes ParseDs64(const std::uint8_t* body);

// A data size that tells no length: writers that stream leave 0xFFFFFFFF in
// a RIFF file (all ones in a ds64 chunk) and never come back to patch it.
bool IsUnknownDataSize(std::uint64_t size, bool large);

// What the walk needs of the file being read.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // Reads exactly `count` bytes or raises the reader's error for the step.
  virtual void ReadExactly(void* bytes, std::size_t count) = 0;
  // Reads `count` bytes when the file has them; false (and no error) when not.
  virtual bool ReadIfThere(void* bytes, std::size_t count) = 0;
  // Moves forward (skipping a chunk) or back by `count` bytes.
  virtual void Move(std::int64_t count) = 0;
};

// Reads chunk headers from the source's position, skipping every chunk
// that is not "data" by its size (a size of 0 skips nothing), and returns
// the "data" chunk's header with the source right after it.
//
// Chunk sizes are taken as they are: the chunk after an odd-sized one is
// read at the odd position. Writers that follow the RIFF rules pad such a
// chunk with one byte, though; when the bytes at the odd position are no
// chunk header but those one byte further are, the walk takes the padded
// position. `afterOddChunk` says whether the chunk before the first header
// read here had an odd size.
ChunkHeader WalkToDataChunk(ChunkSource& source, bool afterOddChunk);

// Recorders and editors often put their own chunks ("bext", "JUNK",
// "iXML") between the form type and "fmt ". Starting from `first`, the
// chunk header right after the form type, skips such chunks as the walk to
// "data" does and returns the "fmt " chunk's header with the source right
// after it. Nothing when a "data" chunk or bytes that are no chunk header
// come first: the file has no format to read.
std::optional<ChunkHeader> SkipToFormatChunk(ChunkSource& source, const ChunkHeader& first);
