/*
 * Runs header bytes held in memory through the reader's four steps, from the form to the start of
 * the samples, and checks either the layout found or the error text of the step that failed. Each
 * table row at the end is built by one of two helpers, one for good headers and one for refused
 * ones, and a single parameterized test takes them all. An empty error text is what marks a row as
 * good. The steps follow the order of the file, so they have to be called in that order.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "FileErrors.h"
#include "StreamHeaderSource.h"
#include "WaveFixtures.h"
#include "WaveHeaderReader.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;

struct HeaderCase {
  const char* name;
  std::string bytes;
  // Size of the buffer given to the fmt step. It may be smaller than the chunk, whose remaining
  // bytes are then skipped, or larger, in which case its tail stays unused.
  std::size_t formatBytesWanted;
  // The layout found, when `error` is empty.
  std::uint32_t formatSize;
  // Counted from the start of the file to the chunk's body, past its 8-byte header: 12 + 8 = 20 in
  // a plain WAV file.
  std::int64_t formatOffset;
  // 64 bits wide because an RF64 row declares 5,000,000,000 bytes, more than a 32-bit size can
  // hold.
  std::uint64_t dataSize;
  // Where the first sample byte stands: 20 + 16 + 8 = 44 after a 16-byte fmt chunk.
  std::int64_t dataOffset;
  // The step text of the read error, after the name and a space.
  const char* error;
};

// Good headers, with where their parts stand.
HeaderCase Found(const char* name, std::string bytes, std::size_t formatBytesWanted, std::uint32_t formatSize,
                 std::int64_t formatOffset, std::uint64_t dataSize, std::int64_t dataOffset) {
  return {name, std::move(bytes), formatBytesWanted, formatSize, formatOffset, dataSize, dataOffset, ""};
}

// The zero layout is a filler that is not compared, since a refused row ends in the catch block.
// The 30 still matters: it sizes the fmt buffer.
HeaderCase Refused(const char* name, std::string bytes, const char* error) {
  return {name, std::move(bytes), 30, 0, 0, 0, 0, error};
}

class WaveHeader : public testing::TestWithParam<HeaderCase> {};

// All the steps, in the converting input's order.
TEST_P(WaveHeader, FindsTheLayoutOrRaisesTheErrorOfTheStep) {
  const HeaderCase& c = GetParam();
  MemoryStream stream(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
  StreamHeaderSource source(stream, "mem.wav");
  WaveHeaderReader header(source);
  std::vector<std::uint8_t> format(c.formatBytesWanted);
  // A successful call need not reset errno, so a value left by an earlier case is cleared before
  // the steps run.
  errno = 0;
  try {
    header.ReadForm();
    header.ReadFormatChunk(format);
    header.SkipRestOfFormat();
    header.WalkToData();
  } catch (const EReadError& e) {
    // Compares the whole text, so a good row that raises an error fails here too: its expected
    // text is just the name and a space.
    EXPECT_EQ(e.what(), "mem.wav " + std::string(c.error));
    return;
  }
  // Stops a refused row that raised nothing before its filler zeros are compared with a real
  // layout.
  ASSERT_STREQ(c.error, "") << "no error";
  const WaveHeaderLayout& layout = header.Layout();
  EXPECT_EQ(layout.FormatSize, c.formatSize);
  EXPECT_EQ(layout.FormatOffset, c.formatOffset);
  EXPECT_EQ(layout.DataSize, c.dataSize);
  EXPECT_EQ(layout.DataOffset, c.dataOffset);
  // The walk must leave the stream on the first sample byte, so that reading can go on from there.
  EXPECT_EQ(stream.Position(), c.dataOffset);
  // The fmt bytes read are the chunk's first ones.
  const std::size_t read = std::min<std::size_t>(c.formatSize, c.formatBytesWanted);
  // A 40-byte chunk with 30 bytes wanted gives 30, a 16-byte chunk gives 16.
  ASSERT_EQ(layout.FormatBytesRead, read);
  EXPECT_EQ(std::string(format.begin(), format.begin() + static_cast<std::ptrdiff_t>(read)),
            c.bytes.substr(static_cast<std::size_t>(c.formatOffset), read));
}

// Declares 100 bytes, more than either row using it supplies, so those rows end because the bytes
// run out.
const std::string kWave = "RIFF" + Le32(100) + "WAVE";

// An RF64 header whose ds64 chunk (of `ds64Size` bytes, a table after the
// sizes) gives `dataSize`, its data chunk 0xFFFFFFFF; no samples follow.
std::string Rf64Header(std::uint64_t dataSize, std::uint32_t ds64Size = 28) {
  // The first size is the file's length less 8: 4 + 36 + 24 + 8 = 72 bytes of header, plus the
  // samples. The third is the frame count, at 4 bytes for a 16-bit stereo frame.
  std::string ds64 =
      widefixtures::Le64(dataSize + 72) + widefixtures::Le64(dataSize) + widefixtures::Le64(dataSize / 4);
  // The three sizes take 24 bytes; the rest is filled with zeros. A size of 29 makes the chunk
  // odd, so the padding asked for below adds a byte and fmt data starts at 12 + 8 + 30 + 8 = 58.
  ds64.resize(ds64Size, '\0');
  return "RF64" + Le32(0xFFFFFFFF) + "WAVE" + Chunk("ds64", ds64, true) + Fmt(2) + "data" + Le32(0xFFFFFFFF);
}
// A fmt chunk of 17 bytes: one byte more than the fixed part.
const std::string kOddFmtBody = Fmt(2).substr(8) + "x";

// Offsets add up from the 12-byte form. After a 3-byte chunk, the fmt body starts at 12 + 8 + 4 +
// 8 = 32 with a pad byte and at 31 without, and the reader has to find both. A declared data size
// is reported unchanged, even 0xFFFFFFF0 with 8 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Headers, WaveHeader,
    testing::Values(
        Found("Canonical", Wav(2, Ramp(4)), 30, 16, 20, 8, 44),
        Found("ListChunkBeforeFmt", Riff(Chunk("LIST", "INFOabcd") + Fmt(2) + Data(Ramp(4))), 30, 16, 36, 8, 60),
        Found("BextChunkBeforeFmt", Riff(Chunk("bext", std::string(602, 'b')) + Fmt(2) + Data(Ramp(4))), 30, 16, 630, 8,
              654),
        Found("OddChunkBeforeFmtPadded", Riff(Chunk("iXML", "abc", true) + Fmt(1) + Data(Ramp(4))), 30, 16, 32, 8, 56),
        Found("OddChunkBeforeFmtUnpadded", Riff(Chunk("iXML", "abc") + Fmt(1) + Data(Ramp(4))), 30, 16, 31, 8, 55),
        Found("FmtOf18Bytes", Riff(Fmt(2, 44100, 16, 1, Le16(0)) + Data(Ramp(4))), 30, 18, 20, 8, 46),
        Found("FmtOf40BytesKeepsWhatTheCallerWants",
              Riff(Fmt(2, 44100, 16, 0xfffe, Le16(22) + std::string(22, '\x07')) + Data(Ramp(4))), 30, 40, 20, 8, 68),
        Found("FmtOf40BytesSkipsTheBytesNotWanted",
              Riff(Fmt(2, 44100, 16, 0xfffe, Le16(22) + std::string(22, '\x07')) + Data(Ramp(4))), 16, 40, 20, 8, 68),
        Found("OddFmtPadded", Riff(Chunk("fmt ", kOddFmtBody, true) + Data(Ramp(4))), 30, 17, 20, 8, 46),
        Found("OddFmtUnpadded", Riff(Chunk("fmt ", kOddFmtBody) + Data(Ramp(4))), 30, 17, 20, 8, 45),
        Found("OddChunkAfterFmtPadded", Riff(Fmt(2) + Chunk("junk", "abc", true) + Data(Ramp(6))), 30, 16, 20, 12, 56),
        Found("OddChunkAfterFmtUnpadded", Riff(Fmt(2) + Chunk("junk", "abc") + Data(Ramp(6))), 30, 16, 20, 12, 55),
        Found("DataSizeAsTheFileSaysIt", Riff(Fmt(2) + "data" + Le32(0xFFFFFFF0) + Samples(Ramp(4))), 30, 16, 20,
              0xFFFFFFF0, 44),
        Found("Rf64AtTheSizeOfItsDs64", Rf64Header(5'000'000'000), 30, 16, 56, 5'000'000'000, 80),
        Found("Rf64WithATableInItsDs64", Rf64Header(1000, 40), 30, 16, 68, 1000, 92),
        Found("Rf64WithAnOddDs64Padded", Rf64Header(1000, 29), 30, 16, 58, 1000, 82),
        Refused("Empty", "", "ReadWaveHdr:\"RIFF\" not found"),
        Refused("Rf64WithoutDs64", "RF64" + Le32(0xFFFFFFFF) + "WAVE" + Fmt(2) + Data(Ramp(4)),
                "ReadWaveHdr:\"ds64\" not found"),
        Refused("NoRiff", "RIFX" + Wav(2, Ramp(4)).substr(4), "ReadWaveHdr:\"RIFF\" not found"),
        Refused("NoWave", "RIFF" + Le32(100) + "AVI " + Fmt(2) + Data(Ramp(4)), "ReadWaveHdr:\"WAVE\" not found"),
        Refused("NothingAfterWave", kWave, "ReadWaveHdr:\"WAVE\" not found"),
        Refused("NoFmt", Riff(Data(Ramp(4)) + Fmt(2)), "ReadWaveHdr:\"fmt \" not found"),
        Refused("ShortFmt", Riff(Chunk("fmt ", std::string(14, '\0')) + Data(Ramp(4))),
                "ReadWaveHdr:\"fmt \" not found"),
        Refused("FmtCutShort", kWave + Fmt(2).substr(0, 18), "ReadWaveHdr:\"fmt \" not found"),
        Refused("NoData", Riff(Fmt(2) + Chunk("LIST", "INFO")), "ReadWaveHdr:\"data\" errors"),
        Refused("DataHeaderCutShort", Riff(Fmt(2) + "dat"), "ReadWaveHdr:\"data\" errors")),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

}  // namespace
