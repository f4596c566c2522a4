/*
 * Checks the walk over a file's chunks: whether they fit the file, where the sound data ends and
 * what byte rate goes with it. Well-formed inputs are nested from helpers that compute each size
 * from its body, while damaged ones carry a handwritten size or are cut after building. Tables of
 * cases feed the parameterized tests, and a stream that stores just a few pieces stands in for a
 * file beyond 4 GiB.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ChunkLayout.h"
#include "WaveFixtures.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;

// AIFF sizes are big-endian, unlike those of RIFF: 1000 is 0x3E8 and becomes the bytes 00 00 03
// E8.
std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)}; }

// The size field leaves out the pad byte that brings an odd body to an even length: a body of 3
// bytes says 3 but takes 8 + 3 + 1 = 12 bytes.
std::string AiffChunk(const std::string& id, const std::string& body) {
  std::string chunk = id + Be32(std::uint32_t(body.size())) + body;
  if (body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// The FORM size counts the four bytes of "AIFF" and the chunks, not its own 8-byte header.
std::string Aiff(const std::string& chunks) {
  return "FORM" + Be32(std::uint32_t(4 + chunks.size())) + "AIFF" + chunks;
}

const std::string kComm = AiffChunk("COMM", std::string(18, '\1'));

struct LayoutCase {
  const char* name;
  std::string bytes;
  bool fits;
};

class ChunkLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(ChunkLayouts, FitTheFileOrNot) {
  MemoryStream stream({GetParam().bytes.begin(), GetParam().bytes.end()});
  EXPECT_EQ(ChunksFitTheFile(stream), GetParam().fits);
}

// Sound data may claim more than the file holds and still fit, as in a recording cut short; the
// other chunks here that run past the end fail, before or after the sound. A sub-chunk is held to
// its list, not just to the file. Zeros pass after the sound but not before it, and a single other
// byte among them fails.
INSTANTIATE_TEST_SUITE_P(
    Files, ChunkLayouts,
    testing::Values(
        LayoutCase{"CanonicalWav", Wav(2, Ramp(8)), true},
        LayoutCase{"InfoListAndOddChunks",
                   Riff(Fmt(2) + Chunk("LIST", "INFO" + Chunk("ISFT", "abc", true) + Chunk("INAM", "x")) +
                        Chunk("junk", "abc") + Data(Ramp(8))),
                   true},
        LayoutCase{"DataCutShort", Wav(2, Ramp(100)).substr(0, 100), true},
        LayoutCase{"StreamedSizes", StreamingSizesWav(), true},
        LayoutCase{"ListBeyondTheEnd", Riff(Fmt(2) + "LIST" + Le32(0x7B464646) + "INFO"), false},
        LayoutCase{"SubChunkBeyondItsList",
                   Riff(Fmt(2) + Chunk("LIST", "INFO" + std::string("ISFT") + Le32(100) + "abc") + Data(Ramp(8))),
                   false},
        LayoutCase{"ChunkAfterTheDataBeyondTheEnd", Riff(Fmt(2) + Data(Ramp(8)) + "cue " + Le32(1000)), false},
        LayoutCase{"FormatBeyondTheEnd", Riff("fmt " + Le32(40) + std::string(16, '\0')), false},
        LayoutCase{"ZerosAfterTheData", Wav(2, Ramp(8)) + std::string(5000, '\0'), true},
        LayoutCase{"OtherBytesAfterTheData", Wav(2, Ramp(8)) + std::string(100, '\0') + "\x01" + std::string(99, '\0'),
                   false},
        LayoutCase{"ZerosBeforeTheData", Riff(Fmt(2) + std::string(16, '\0') + Data(Ramp(8))), false},
        LayoutCase{"NoChunkHeader", Riff(Fmt(2) + std::string("\x01\x02\x03\x04\0\0\0\0", 8) + Data(Ramp(8))), false},
        LayoutCase{"Aiff", Aiff(kComm + AiffChunk("SSND", std::string(8 + 16, '\0'))), true},
        LayoutCase{"AiffSoundCutShort", Aiff(kComm + "SSND" + Be32(1000) + std::string(40, '\0')), true},
        LayoutCase{"AiffChunkBeyondTheEnd", Aiff("COMM" + Be32(1000) + std::string(18, '\0')), false},
        LayoutCase{"NotChunked", "fLaC" + std::string(40, '\0'), true}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

struct SoundEndCase {
  const char* name;
  std::string bytes;
  // Counted from the start of the file, and -1 where the sizes tell no end. It may lie past the
  // file's last byte.
  std::int64_t soundEnd;
  std::uint32_t bytesPerSecond;
  bool isWave;
};

class SoundEnds : public testing::TestWithParam<SoundEndCase> {};

// Where the sound data ends by its chunk, inside the file or past its end.
TEST_P(SoundEnds, AreWhereTheSoundChunkSaysTheyAre) {
  MemoryStream stream({GetParam().bytes.begin(), GetParam().bytes.end()});
  const ChunkFit fit = CheckChunks(stream);
  EXPECT_TRUE(fit.Fits);
  EXPECT_EQ(fit.SoundEnd, GetParam().soundEnd);
  EXPECT_EQ(fit.BytesPerSecond, GetParam().bytesPerSecond);
  EXPECT_EQ(fit.IsWave, GetParam().isWave);
}

// The canonical file ends its sound at 12 + 24 + 8 + 16 = 60: RIFF header, format chunk, data
// header and 8 samples of 2 bytes. Cut to 100 bytes, the mono file still gives 44 + 200 = 244. For
// the AIFF file the sum is 12 + 26 + 8 + 1000 = 1046.
INSTANTIATE_TEST_SUITE_P(
    Files, SoundEnds,
    testing::Values(
        SoundEndCase{"CanonicalWav", Wav(2, Ramp(8)), 60, 176400, true},
        SoundEndCase{"WavCutShort", Wav(1, Ramp(100)).substr(0, 100), 244, 88200, true},
        SoundEndCase{"StreamedSizesTellNoEnd", StreamingSizesWav(), -1, 176400, true},
        SoundEndCase{"Rf64AtItsDs64Size", widefixtures::Rf64(Fmt(2), Samples(Ramp(8)), 4), 96, 176400, true},
        SoundEndCase{"AiffCutShort", Aiff(kComm + "SSND" + Be32(1000) + std::string(40, '\0')), 1046, 0, false},
        SoundEndCase{"NotChunked", "fLaC" + std::string(40, '\0'), -1, 0, false}),
    [](const testing::TestParamInfo<SoundEndCase>& info) { return std::string(info.param.name); });

// Bytes at a few places of a stream of any length, zeros elsewhere: a file
// beyond 4 GiB without the memory.
class SparseStream : public ByteStream {
 public:
  SparseStream(std::int64_t size, std::vector<std::pair<std::int64_t, std::string>> pieces)
      : size_(size), pieces_(std::move(pieces)) {}

  std::size_t Read(void* destination, std::size_t count) override {
    // Past the end the difference is negative and the clamp makes it 0, so a read there gives
    // nothing. With 4 bytes left, a read of 8 gives 4.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(size_ - position_, 0, std::int64_t(count)));
    auto* out = static_cast<char*>(destination);
    std::fill(out, out + n, '\0');
    for (const auto& [at, bytes] : pieces_) {
      // The part of the piece inside this read: a piece of 4 bytes at 10, read from 12, covers 12
      // to 14 and fills out[0] and out[1]. Without overlap, from is not below to and the loop does
      // nothing.
      const std::int64_t from = std::max(at, position_);
      const std::int64_t to = std::min<std::int64_t>(at + std::int64_t(bytes.size()), position_ + std::int64_t(n));
      for (std::int64_t i = from; i < to; ++i) out[i - position_] = bytes[std::size_t(i - at)];
    }
    position_ += std::int64_t(n);
    return n;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }
  bool Seek(std::int64_t position) override {
    // A refused seek leaves the position as it was. Seeking past the end is allowed; reads from
    // there are empty.
    if (position < 0) return false;
    position_ = position;
    return true;
  }

 private:
  std::int64_t size_;
  std::vector<std::pair<std::int64_t, std::string>> pieces_;
  std::int64_t position_ = 0;
};

struct PlaceholderEnd {
  const char* name;
  std::string bytes;  // where the data chunk's 32-bit size would end it
};

class Rf64PlaceholderEnds : public testing::TestWithParam<PlaceholderEnd> {};

// An RF64 file of 5 GiB of data and a chunk after it. Its data chunk's
// 32-bit size would end the data 0xFFFFFFFF bytes in; whatever stands
// there, the walk goes on from the data's true end.
TEST_P(Rf64PlaceholderEnds, DoNotDecideWhetherTheFileFits) {
  using widefixtures::Le64;
  const std::uint64_t dataSize = 5 * (std::uint64_t{1} << 30);
  // Both 32-bit sizes hold 0xFFFFFFFF, so the true data size stands in the ds64 chunk alone.
  const std::string header = "RF64" + Le32(0xFFFFFFFF) + "WAVE" +
                             Chunk("ds64", Le64(dataSize + 84) + Le64(dataSize) + Le64(dataSize / 4) + Le32(0)) +
                             Fmt(2) + "data" + Le32(0xFFFFFFFF);
  const std::int64_t dataStart = std::int64_t(header.size());
  const std::int64_t dataEnd = dataStart + std::int64_t(dataSize);
  // The empty last chunk is just its 8-byte header, so it ends exactly with the stream. The
  // planted bytes lie about 1 GiB before the true end, inside the sound.
  SparseStream stream(dataEnd + 8,
                      {{0, header}, {dataStart + 0xFFFFFFFF, GetParam().bytes}, {dataEnd, Chunk("cue ", "")}});
  const ChunkFit fit = CheckChunks(stream);
  EXPECT_TRUE(fit.Fits);
  EXPECT_EQ(fit.SoundEnd, dataEnd);
}

// Taken for a chunk header, the second and third cases would fail the file: 0x7FFFFFF0 claims
// nearly 2 GiB where about 1 GiB is left, and the last has no chunk name.
INSTANTIATE_TEST_SUITE_P(
    Files, Rf64PlaceholderEnds,
    testing::Values(PlaceholderEnd{"Zeros", ""},
                    PlaceholderEnd{"AChunkHeaderThatClaimsMoreThanTheFile", "LIST" + Le32(0x7FFFFFF0)},
                    PlaceholderEnd{"BytesThatAreNoChunkHeader", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}),
    [](const testing::TestParamInfo<PlaceholderEnd>& info) { return std::string(info.param.name); });

}  // namespace
