#include "RiffChunks.h"

#include <algorithm>
#include <cstring>

bool ChunkHeader::HasId(const char* id) const { return std::memcmp(bytes, id, 4) == 0; }

std::uint32_t ChunkHeader::Size() const {
  return bytes[4] | std::uint32_t{bytes[5]} << 8 | std::uint32_t{bytes[6]} << 16 | std::uint32_t{bytes[7]} << 24;
}

bool ChunkHeader::LooksLikeChunk() const {
  return std::all_of(bytes, bytes + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7e; });
}

Ds64Sizes ParseDs64(const std::uint8_t* body) {
  const auto field = [body](int index) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | body[8 * index + i];
    return value;
  };
  return {field(0), field(1), field(2)};
}

bool IsUnknownDataSize(std::uint64_t size, bool large) {
  return large ? size == ~std::uint64_t{0} : size == kSizeInDs64;
}

namespace {

// The next chunk header; after an odd-sized chunk, the one a byte further
// when only that one looks like a header (the writer padded).
ChunkHeader ReadChunkHeader(ChunkSource& source, bool afterOddChunk) {
  ChunkHeader chunk;
  source.ReadExactly(chunk.bytes, sizeof chunk.bytes);
  if (afterOddChunk && !chunk.LooksLikeChunk()) {
    ChunkHeader padded;
    std::memcpy(padded.bytes, chunk.bytes + 1, 7);
    if (source.ReadIfThere(padded.bytes + 7, 1)) {
      if (padded.LooksLikeChunk()) {
        chunk = padded;
      } else {
        source.Move(-1);
      }
    }
  }
  return chunk;
}

}  // namespace

ChunkHeader WalkToDataChunk(ChunkSource& source, bool afterOddChunk) {
  for (;;) {
    const ChunkHeader chunk = ReadChunkHeader(source, afterOddChunk);
    if (chunk.HasId("data")) return chunk;
    if (chunk.Size() != 0) source.Move(chunk.Size());
    afterOddChunk = chunk.Size() % 2 != 0;
  }
}

std::optional<ChunkHeader> SkipToFormatChunk(ChunkSource& source, const ChunkHeader& first) {
  ChunkHeader chunk = first;
  // Every skip moves at least past a header, so the walk ends at the
  // file's end, where the next header read raises.
  while (!chunk.HasId("fmt ")) {
    if (chunk.HasId("data") || !chunk.LooksLikeChunk()) return std::nullopt;
    if (chunk.Size() != 0) source.Move(chunk.Size());
    chunk = ReadChunkHeader(source, chunk.Size() % 2 != 0);
  }
  return chunk;
}
