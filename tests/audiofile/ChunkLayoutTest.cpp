#include <gtest/gtest.h>

#include <string>

#include "ChunkLayout.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

std::string Be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)}; }

std::string AiffChunk(const std::string& id, const std::string& body) {
  std::string chunk = id + Be32(std::uint32_t(body.size())) + body;
  if (body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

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

}  // namespace
