#include "ChunkLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "RiffChunks.h"

namespace {

struct Header {
  std::uint8_t id[4];
  std::uint32_t size;
};

bool IsPrintable(const std::uint8_t* id) {
  return std::all_of(id, id + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7e; });
}

bool HasId(const std::uint8_t* id, const char* expected) { return std::memcmp(id, expected, 4) == 0; }

class ChunkWalk {
 public:
  ChunkWalk(ByteStream& stream, bool bigEndian, bool large)
      : stream_(stream), bigEndian_(bigEndian), large_(large), end_(stream.Size()) {}

  // The header at `position`, when all 8 bytes are there.
  bool HeaderAt(std::int64_t position, Header& header) {
    std::uint8_t bytes[8];
    if (!stream_.Seek(position) || stream_.Read(bytes, sizeof bytes) != sizeof bytes) return false;
    std::memcpy(header.id, bytes, 4);
    header.size = bigEndian_ ? std::uint32_t{bytes[4]} << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7]
                             : std::uint32_t{bytes[7]} << 24 | bytes[6] << 16 | bytes[5] << 8 | bytes[4];
    return true;
  }

  // The next chunk's position after a chunk that ends at `end` with
  // `size`: AIFF pads odd sizes; WAV writers do or do not.
  std::int64_t Next(std::int64_t end, std::uint64_t size) {
    if (size % 2 == 0) return end;
    if (bigEndian_) return end + 1;
    Header unpadded;
    Header padded;
    if (HeaderAt(end, unpadded) && !IsPrintable(unpadded.id) && HeaderAt(end + 1, padded) && IsPrintable(padded.id)) {
      return end + 1;
    }
    return end;
  }

  // Sub-chunks of a "LIST" chunk whose body lies from `start` to `end`:
  // a list type, then chunks that each end within the list.
  bool ListFits(std::int64_t start, std::int64_t end) {
    for (std::int64_t position = start + 4; position + 8 <= end;) {
      Header sub;
      if (!HeaderAt(position, sub) || !IsPrintable(sub.id)) return false;
      const std::int64_t subEnd = position + 8 + sub.size;
      if (subEnd > end) return false;
      position = Next(subEnd, sub.size);
    }
    return true;
  }

  // Whether every byte from `position` to the end is zero.
  bool ZerosFrom(std::int64_t position) {
    std::uint8_t block[4096];
    if (!stream_.Seek(position)) return false;
    for (std::size_t got; (got = stream_.Read(block, sizeof block)) > 0;) {
      if (std::any_of(block, block + got, [](std::uint8_t b) { return b != 0; })) return false;
    }
    return true;
  }

  // Reads what the walk keeps of a chunk's body: an RF64 file's sizes and
  // a WAV file's byte rate.
  void Note(const Header& chunk, std::int64_t body) {
    std::uint8_t bytes[kDs64Minimum];
    if (large_ && HasId(chunk.id, "ds64") && chunk.size >= kDs64Minimum && stream_.Seek(body) &&
        stream_.Read(bytes, sizeof bytes) == sizeof bytes) {
      ds64Data_ = ParseDs64(bytes).Data;
    } else if (!bigEndian_ && HasId(chunk.id, "fmt ") && chunk.size >= 12 && stream_.Seek(body + 8) &&
               stream_.Read(bytes, 4) == 4) {
      fit_.BytesPerSecond = std::uint32_t{bytes[3]} << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
    }
  }

  // The size the sound chunk has: in an RF64 file, the one in ds64.
  std::uint64_t SoundSize(const Header& chunk) const {
    return large_ && chunk.size == kSizeInDs64 ? ds64Data_ : chunk.size;
  }

  ChunkFit Walk() {
    fit_.Fits = Fits();
    return fit_;
  }

 private:
  bool Fits() {
    const char* sound = bigEndian_ ? "SSND" : "data";
    bool soundSeen = false;
    for (std::int64_t position = 12; position + 8 <= end_;) {
      Header chunk;
      if (!HeaderAt(position, chunk)) return false;
      // Some writers fill the file up with zeros after the sound.
      if (!IsPrintable(chunk.id)) return soundSeen && ZerosFrom(position);
      const std::int64_t body = position + 8;
      Note(chunk, body);
      std::uint64_t size = chunk.size;
      if (HasId(chunk.id, sound)) {
        size = SoundSize(chunk);
        // Beyond every file: the sound runs past the end whatever it holds.
        const std::int64_t soundEnd = size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - body)
                                          ? std::numeric_limits<std::int64_t>::max()
                                          : body + static_cast<std::int64_t>(size);
        fit_.SoundEnd = IsUnknownDataSize(size, large_) && !bigEndian_ ? -1 : soundEnd;
        if (soundEnd > end_) return true;
        soundSeen = true;
      }
      const std::int64_t chunkEnd = body + static_cast<std::int64_t>(size);
      if (chunkEnd > end_) return false;
      if (!bigEndian_ && HasId(chunk.id, "LIST") && !ListFits(body, chunkEnd)) return false;
      position = Next(chunkEnd, size);
    }
    return true;
  }

  ByteStream& stream_;
  bool bigEndian_;
  bool large_;
  std::int64_t end_;
  std::uint64_t ds64Data_ = kSizeInDs64;
  ChunkFit fit_;
};

}  // namespace

ChunkFit CheckChunks(ByteStream& stream) {
  std::uint8_t head[12] = {};
  if (!stream.Seek(0) || stream.Read(head, sizeof head) != sizeof head) return {};
  const bool large = HasId(head, "RF64");
  const bool wave = (HasId(head, "RIFF") || large) && HasId(head + 8, "WAVE");
  const bool aiff = HasId(head, "FORM") && (HasId(head + 8, "AIFF") || HasId(head + 8, "AIFC"));
  if (!wave && !aiff) return {};
  ChunkFit fit = ChunkWalk(stream, aiff, large).Walk();
  fit.IsWave = wave;
  return fit;
}
