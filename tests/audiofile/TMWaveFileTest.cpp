/*
 * Exercises TMWaveFile as reader and writer on real files, down to the exact bytes of its headers
 * and the exact text of its errors. The fixture owns one wave object: reader tests open it on
 * bytes built in place, writer tests let it create a file and compare what is on disk after
 * closing. Reads take the index of the last sample wanted and return frames, while writes take a
 * number of frames. A lowered limit lets small files use the large RF64 layout, and sparse files
 * reach the real sizes beyond 4 GiB. TMacmMP3In reads some of the same files as a second reader.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>

#include "FileErrors.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"
#include "WaveFixtures.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;
using widefixtures::Le64;

// The system's text stands on a line of its own, after a CR LF.
std::string SystemText(int code) { return "\r\n" + std::string(std::strerror(code)); }

class WaveFileTest : public testing::Test {
 protected:
  // Opens `bytes` as a file for reading.
  std::string OpenBytes(const std::string& bytes) {
    // If OpenRead throws, the path is not returned, so a test that expects an error and needs the
    // path writes the file itself.
    const std::string path = folder.Write("in.wav", bytes);
    wave.SetFileName(path);
    wave.OpenRead();
    return path;
  }

  // Declared before the wave object and therefore destroyed after it: a writer left open by a test
  // finishes its header while the folder object still exists.
  TempFolder folder;
  TMWaveFile wave;
};

// --- Header variants ---------------------------------------------------------

struct HeaderCase {
  const char* name;
  std::string bytes;
  int channels;
  int bits;
  int rate;
  // Whole frames. The same number is expected from DataLength, which counts frames in this class,
  // not bytes.
  std::int32_t totalFrames;
  // Where the first byte of sample data stands in the file.
  std::int64_t dataOffset;
  // The tag as the file has it, which the header image does not keep.
  int fileTag;
};

class HeaderVariants : public WaveFileTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderVariants, ReadTheFormatAndFindTheData) {
  const HeaderCase& c = GetParam();
  OpenBytes(c.bytes);
  ASSERT_EQ(wave.OpenMode(), TMWaveFile::kReading);
  EXPECT_EQ(wave.Channels(), c.channels);
  EXPECT_EQ(wave.BitsPerSample(), c.bits);
  EXPECT_EQ(wave.SamplesPerSec(), c.rate);
  EXPECT_EQ(wave.TotalFrames(), c.totalFrames);
  EXPECT_EQ(wave.DataLength(), c.totalFrames);
  EXPECT_EQ(wave.DataPosition(), 0);
  EXPECT_EQ(wave.DataOffset(), c.dataOffset);
  EXPECT_EQ(wave.FileFormatTag(), c.fileTag);
  // The tag is not examined and becomes PCM.
  EXPECT_EQ(wave.HeaderImage()[20], 1);
  EXPECT_EQ(wave.HeaderImage()[21], 0);
  if (c.bits == 16) {
    std::int16_t first[2] = {};
    // The index of the last sample, channels - 1, asks for one frame. Files of 8 bits are left out
    // because block reads refuse them.
    EXPECT_EQ(wave.ReadBlock16(first, c.channels - 1, c.channels == 2), 1);
    EXPECT_EQ(first[0], 1);
  }
}

// A LIST chunk with an odd-length text: 17 bytes.
const std::string kListBody("INFOISFT\x05\0\0\0abcd\0", 17);
// Three bytes of body and no padding, so the chunk after it starts at an odd offset.
const std::string kOdd = Chunk("junk", "abc");

// The plain offset 44 is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header;
// other chunks add to it. Three bytes of junk with their header make 55, or 56 when padded, and
// the reader has to find the next chunk either way. An RF64 file has 36 bytes of ds64 chunk more,
// which gives 80, and a table entry of 12 bytes makes that 92. Five samples in stereo are two
// whole frames, and the odd sample is dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderVariants,
    testing::Values(
        HeaderCase{"CanonicalStereo", Wav(2, Ramp(10)), 2, 16, 44100, 5, 44, 1},
        HeaderCase{"CanonicalMono", Wav(1, Ramp(10)), 1, 16, 44100, 10, 44, 1},
        HeaderCase{"OtherRateIsAccepted", Riff(Fmt(2, 22050) + Data(Ramp(8))), 2, 16, 22050, 4, 44, 1},
        HeaderCase{"EightBitOpensAndReportsEightBits", Riff(Fmt(1, 44100, 8) + Chunk("data", "\x80\x81\x82")), 1, 8,
                   44100, 3, 44, 1},
        HeaderCase{"FmtOf18Bytes", Riff(Fmt(2, 44100, 16, 1, Le16(0)) + Data(Ramp(4))), 2, 16, 44100, 2, 46, 1},
        HeaderCase{"ExtensibleFmtOf40BytesReadsAsPcm",
                   Riff(Fmt(2, 44100, 16, 0xfffe, Le16(22) + std::string(22, '\x07')) + Data(Ramp(4))), 2, 16, 44100, 2,
                   68, 0xfffe},
        HeaderCase{"ListChunkBeforeData", Riff(Fmt(2) + Chunk("LIST", "INFOabcd") + Data(Ramp(6))), 2, 16, 44100, 3, 60,
                   1},
        HeaderCase{"EmptyChunkSkipsNothing", Riff(Fmt(2) + Chunk("fact", "") + Data(Ramp(6))), 2, 16, 44100, 3, 52, 1},
        HeaderCase{"OddChunkWithoutPadding", Riff(Fmt(2) + kOdd + Data(Ramp(6))), 2, 16, 44100, 3, 55, 1},
        HeaderCase{"OddChunkPaddedAsRiffRequires", Riff(Fmt(2) + Chunk("junk", "abc", true) + Data(Ramp(6))), 2, 16,
                   44100, 3, 56, 1},
        HeaderCase{"OddListChunkPadded", Riff(Fmt(1) + Chunk("LIST", kListBody, true) + Data(Ramp(6))), 1, 16, 44100, 6,
                   70, 1},
        HeaderCase{"TwoPaddedOddChunks",
                   Riff(Fmt(1) + Chunk("junk", "abc", true) + Chunk("more", "x", true) + Data(Ramp(4))), 1, 16, 44100,
                   4, 66, 1},
        HeaderCase{"DataSizeNotAWholeFrame", Riff(Fmt(2) + Chunk("data", Samples(Ramp(5)))), 2, 16, 44100, 2, 44, 1},
        // Broadcast WAV as recorders write it: their chunks come first.
        HeaderCase{
            "BextAndJunkBeforeFmt",
            Riff(Chunk("bext", std::string(602, 'b')) + Chunk("JUNK", std::string(28, '\0')) + Fmt(2) + Data(Ramp(6))),
            2, 16, 44100, 3, 690, 1},
        HeaderCase{"OddChunkBeforeFmtPadded", Riff(Chunk("iXML", "abc", true) + Fmt(1) + Data(Ramp(4))), 1, 16, 44100,
                   4, 56, 1},
        HeaderCase{"OddChunkBeforeFmtWithoutPadding", Riff(kOdd + Fmt(1) + Data(Ramp(4))), 1, 16, 44100, 4, 55, 1},
        // Sizes from the ds64 chunk, whatever the 32-bit ones say.
        HeaderCase{"Rf64", widefixtures::Rf64(Fmt(2), Samples(Ramp(20)), 4), 2, 16, 44100, 10, 80, 1},
        HeaderCase{"Rf64WithATableInItsDs64",
                   "RF64" + Le32(0xFFFFFFFF) + "WAVE" +
                       Chunk("ds64", Le64(0xFFFFFFFF) + Le64(12) + Le64(6) + Le32(1) + "LIST" + Le64(0)) + Fmt(1) +
                       "data" + Le32(0xFFFFFFFF) + Samples(Ramp(6)),
                   1, 16, 44100, 6, 92, 1},
        HeaderCase{"Rf64WithItsRealSizeInTheDataChunk",
                   "RF64" + Le32(0xFFFFFFFF) + "WAVE" + Chunk("ds64", Le64(0) + Le64(0) + Le64(0) + Le32(0)) + Fmt(1) +
                       Data(Ramp(4)),
                   1, 16, 44100, 4, 80, 1}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// --- Header errors -------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::string bytes;
  // What follows the path and one space in the message.
  const char* text;
};

class HeaderErrors : public WaveFileTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(HeaderErrors, RaiseTheReadErrorOfTheStep) {
  const ErrorCase& c = GetParam();
  const std::string path = folder.Write("in.wav", c.bytes);
  wave.SetFileName(path);
  try {
    wave.OpenRead();
    FAIL() << "no error";
  } catch (const EReadError& e) {
    // Short reads are no system error, so no system text follows.
    EXPECT_EQ(e.what(), path + " " + c.text);
  }
  // The file stays open and the counters stay as they were.
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kReading);
  EXPECT_EQ(wave.TotalFrames(), 0);
  // A rejected format is not kept: after the cases with three channels or 24 bits the defaults are
  // still in place.
  EXPECT_EQ(wave.Channels(), wioStereo);
  EXPECT_EQ(wave.BitsPerSample(), 16);
  EXPECT_EQ(wave.SamplesPerSec(), 44100);
}

const std::string kRiff = "RIFF" + Le32(100);
const std::string kWave = kRiff + "WAVE";

// The text names the step that failed, in the order RIFF, WAVE, ds64, fmt, format, data. A file
// that ends right after its form type is still reported as lacking WAVE. The two format cases
// built by hand are each off in one field: stereo at 16 bits needs a block alignment of 4, not 2,
// and a byte rate of 44100 * 4 = 176400, not 176401. A chunk whose size leads past the end of the
// file counts as the one searched for not being found.
INSTANTIATE_TEST_SUITE_P(
    Files, HeaderErrors,
    testing::Values(
        ErrorCase{"EmptyFile", "", "ReadWaveHdr:\"RIFF\" not found"},
        ErrorCase{"ShortRiffHeader", "RIFF\1\0", "ReadWaveHdr:\"RIFF\" not found"},
        ErrorCase{"NotRiff", "RIFX" + Le32(100) + "WAVE" + Fmt(2) + Data(Ramp(4)), "ReadWaveHdr:\"RIFF\" not found"},
        ErrorCase{"NoFormType", kRiff, "ReadWaveHdr:\"WAVE\" not found"},
        ErrorCase{"NotWave", kRiff + "AVI " + Fmt(2) + Data(Ramp(4)), "ReadWaveHdr:\"WAVE\" not found"},
        ErrorCase{"NothingAfterWave", kWave, "ReadWaveHdr:\"WAVE\" not found"},
        ErrorCase{"Rf64WithoutDs64", "RF64" + Le32(0xFFFFFFFF) + "WAVE" + Fmt(2) + Data(Ramp(4)),
                  "ReadWaveHdr:\"ds64\" not found"},
        ErrorCase{"Rf64WithAShortDs64",
                  "RF64" + Le32(0xFFFFFFFF) + "WAVE" + Chunk("ds64", Le64(0) + Le64(8)) + Fmt(2) + Data(Ramp(4)),
                  "ReadWaveHdr:\"ds64\" not found"},
        ErrorCase{"DataBeforeFmt", Riff(Data(Ramp(4)) + Fmt(2)), "ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"NoChunkHeaderBeforeFmt", kWave + std::string("\x01\x02\x03\x04\0\0\0\0", 8) + Fmt(2) + Data(Ramp(4)),
                  "ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"ChunkBeforeFmtEndsPastTheFile", kWave + "JUNK" + Le32(1000) + Fmt(2) + Data(Ramp(4)),
                  "ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"FmtTooSmall", kWave + Chunk("fmt ", std::string(14, '\0')) + Data(Ramp(4)),
                  "ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"FmtCutShort", kWave + Fmt(2).substr(0, 18), "ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"TwentyFourBits", Riff(Fmt(2, 44100, 24) + Data(Ramp(6))), "ReadWaveHdr:Format un support"},
        ErrorCase{"ThreeChannels", Riff(Fmt(3) + Data(Ramp(6))), "ReadWaveHdr:Format un support"},
        ErrorCase{"WrongBlockAlign",
                  kWave + Chunk("fmt ", Le16(1) + Le16(2) + Le32(44100) + Le32(176400) + Le16(2) + Le16(16)),
                  "ReadWaveHdr:Format un support"},
        ErrorCase{"WrongByteRate",
                  kWave + Chunk("fmt ", Le16(1) + Le16(2) + Le32(44100) + Le32(176401) + Le16(4) + Le16(16)),
                  "ReadWaveHdr:Format un support"},
        ErrorCase{"NoDataChunk", Riff(Fmt(2) + Chunk("LIST", "INFO")), "ReadWaveHdr:\"data\" errors"},
        ErrorCase{"DataHeaderCutShort", Riff(Fmt(2) + "dat"), "ReadWaveHdr:\"data\" errors"},
        ErrorCase{"ChunkLongerThanTheFile", Riff(Fmt(2) + "LIST" + Le32(0xfffffff0) + Data(Ramp(4))),
                  "ReadWaveHdr:\"data\" errors"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST_F(WaveFileTest, SystemFailuresCarryTheSystemText) {
  wave.SetFileName(folder.Path(""));  // a folder opens, but cannot be read
  try {
    wave.OpenRead();
    FAIL() << "no error";
  } catch (const EReadError& e) {
    // A read that fails, unlike one that is merely short, has the system's text added to the step.
    EXPECT_EQ(e.what(), folder.Path("") + " ReadWaveHdr:\"RIFF\" not found" + SystemText(EISDIR));
  }
}

TEST_F(WaveFileTest, MissingFileStaysClosedUntilTheFirstReadRaisesTheWriteError) {
  const std::string path = folder.Path("missing.wav");
  wave.SetFileName(path);
  // A failed open is silent; the mode is the only sign of it until a block is asked for.
  EXPECT_NO_THROW(wave.OpenRead());
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
  EXPECT_EQ(wave.DataLength(), -1);
  EXPECT_FALSE(wave.Restart());
  std::int16_t block[8];
  try {
    // The reason kept from the failed open comes out here, as a write error although this is a
    // read.
    wave.ReadBlock16(block, 7, true);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), path + " " + SystemText(ENOENT));
  }
}

// --- Block reads ------------------------------------------------------------------

TEST_F(WaveFileTest, ShortLastBlockIsFollowedByZeros) {
  OpenBytes(Wav(2, Ramp(200)));  // 100 frames
  // Filled with -5, so zeros behind the data can only come from the read.
  std::vector<std::int16_t> block(4096, -5);
  EXPECT_EQ(wave.ReadBlock16(block.data(), 4095, true), 100);
  EXPECT_EQ(std::vector<std::int16_t>(block.begin(), block.begin() + 200), Ramp(200));
  EXPECT_EQ(std::count(block.begin() + 200, block.end(), 0), 4096 - 200);
  EXPECT_TRUE(wave.EndOfData());
  // At the end a read returns 0 frames and still clears the whole block, so no old samples stay in
  // it.
  EXPECT_EQ(wave.ReadBlock16(block.data(), 4095, true), 0);
  EXPECT_EQ(std::count(block.begin(), block.end(), 0), 4096);
}

TEST_F(WaveFileTest, BlocksFollowEachOtherAndRestartGoesBack) {
  OpenBytes(Riff(Fmt(1) + Chunk("LIST", "INFOab") + Data(Ramp(10))));
  std::int16_t block[4];
  // Index 3 asks for four mono samples, so the ten samples come as 4, 4 and 2.
  EXPECT_EQ(wave.ReadSamples(block, 3), 4);
  EXPECT_EQ(wave.ReadSamples(block, 3), 4);
  EXPECT_EQ(block[0], Ramp(10)[4]);
  EXPECT_EQ(wave.DataPosition(), 8);
  EXPECT_EQ(wave.ReadSamples(block, 3), 2);
  EXPECT_EQ(block[1], Ramp(10)[9]);
  EXPECT_EQ(block[2], 0);
  // The LIST chunk puts the data at byte 58, so going back means returning to that offset and not
  // to 44.
  EXPECT_TRUE(wave.Restart());
  EXPECT_EQ(wave.DataPosition(), 0);
  EXPECT_EQ(wave.ReadSamples(block, 3), 4);
  EXPECT_EQ(block[0], Ramp(10)[0]);
}

TEST_F(WaveFileTest, DataSizeBeyondTheFileCountsTheFramesThere) {
  OpenBytes(Riff(Fmt(2) + "data" + Le32(4 * 1000) + Samples(Ramp(60))));  // 30 of 1000 frames
  // The total is cut to what the file holds when it is opened, so reading 30 frames is enough to
  // reach the end.
  EXPECT_EQ(wave.TotalFrames(), 30);
  std::vector<std::int16_t> block(2048, 9);
  EXPECT_EQ(wave.ReadBlock16(block.data(), 2047, true), 30);
  EXPECT_EQ(std::count(block.begin() + 60, block.end(), 0), 2048 - 60);
  EXPECT_EQ(wave.FramesRead(), 30);
  EXPECT_TRUE(wave.EndOfData());
}

TEST_F(WaveFileTest, AFileThatShrinksWhileReadStillReachesTheEnd) {
  const std::string path = OpenBytes(Wav(2, Ramp(2000)));  // 1000 frames
  // The total of 1000 frames was taken at opening; from here on only 120 bytes of data are left.
  ASSERT_EQ(::truncate(path.c_str(), 44 + 4 * 30), 0);
  std::vector<std::int16_t> block(2048, 9);
  EXPECT_EQ(wave.ReadBlock16(block.data(), 2047, true), 30);
  EXPECT_EQ(std::count(block.begin() + 60, block.end(), 0), 2048 - 60);
  // Only 30 frames came out, yet the count goes to the full 1000. Without that, a caller that
  // loops until EndOfData would never stop.
  EXPECT_EQ(wave.FramesRead(), 1000);
  EXPECT_TRUE(wave.EndOfData());
}

TEST_F(WaveFileTest, BlockFormatMismatchRaisesWithTwoSpacesAfterTheName) {
  const std::string path = OpenBytes(Wav(1, Ramp(8)));
  std::int16_t block[8];
  try {
    // The file is mono and the flag asks for stereo. The mismatch is raised as a write error, like
    // other failures of a block read.
    wave.ReadBlock16(block, 7, true);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), path + "  not 16bitSelect");
  }
}

TEST_F(WaveFileTest, EightBitFileCannotBeReadAsBlocks) {
  OpenBytes(Riff(Fmt(1, 44100, 8) + Chunk("data", "\x80\x81")));
  std::int16_t block[8];
  EXPECT_THROW(wave.ReadSamples(block, 7), EWriteError);
}

struct ProgressCase {
  int frames;
  int afterHalf;
  int atEnd;
};

class ProgressSteps : public WaveFileTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressSteps, CountInWholeHundredthsOfTheData) {
  // The frames read are divided by a hundredth of the total, both as whole numbers. With 1099
  // frames a hundredth is 10, so 549 frames give 54 and all of them give 109. With 150 it is 1,
  // which gives 75 and 150. With 98 it is 0, a division that has to be avoided, and the progress
  // stays 0.
  const ProgressCase& c = GetParam();
  OpenBytes(Wav(1, std::vector<std::int16_t>(std::size_t(c.frames), 1)));
  std::vector<std::int16_t> block(std::size_t(c.frames));
  wave.ReadSamples(block.data(), c.frames / 2 - 1);
  EXPECT_EQ(wave.Progress(), c.afterHalf);
  // Asks for the full length again although only the second half is left; the count stops at the
  // end of the data.
  wave.ReadSamples(block.data(), c.frames - 1);
  EXPECT_EQ(wave.Progress(), c.atEnd);
}

// Under 100 frames the progress stays 0; short files can pass 100.
INSTANTIATE_TEST_SUITE_P(Lengths, ProgressSteps,
                         testing::Values(ProgressCase{98, 0, 0}, ProgressCase{150, 75, 150},
                                         ProgressCase{1000, 50, 100}, ProgressCase{1099, 54, 109}));

// --- Writing ---------------------------------------------------------------------

std::string CanonicalHeader(int channels, std::uint32_t dataSize) {
  // The RIFF size leaves out its own 8 bytes, so it is the data plus 44 - 8 = 36. The cut at 24
  // keeps the chunk header and 16 bytes of format. The rate and sample size are the defaults of
  // Fmt, so this fits only files written at 44100 and 16 bits.
  return "RIFF" + Le32(dataSize + 36) + "WAVE" + Fmt(std::uint16_t(channels)).substr(0, 24) + "data" + Le32(dataSize);
}

TEST_F(WaveFileTest, WriterClosedAfterNoFramesLeavesTheBareHeader) {
  wave.SetFileName(folder.Path("out.wav"));
  wave.OpenWrite();
  // The header is already in the file when OpenWrite returns, with sizes of zero until closing
  // fills them in.
  EXPECT_EQ(ReadAll(folder.Path("out.wav")), CanonicalHeader(2, 0));  // provisional header
  wave.Close();
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
  EXPECT_EQ(ReadAll(folder.Path("out.wav")), CanonicalHeader(2, 0));
}

class WriterChannels : public WaveFileTest, public testing::WithParamInterface<int> {};

TEST_P(WriterChannels, HeaderCountsTheFramesWritten) {
  const int channels = GetParam();
  const std::vector<std::int16_t> samples = Ramp(std::size_t(3 * channels * 5), -32768, 2185);
  wave.SetChannels(channels == 1 ? wioMono : wioStereo);
  wave.SetFileName(folder.Path("out.wav"));
  wave.OpenWrite();
  // The pointer moves in samples while the count is in frames, hence the factor for the channels.
  for (int block = 0; block < 3; ++block) wave.WriteBlock16(samples.data() + block * channels * 5, 5);
  // A block of no frames is accepted and leaves the count at 15.
  wave.WriteBlock16(samples.data(), 0);
  EXPECT_EQ(wave.FramesWritten(), 15);
  wave.Close();
  EXPECT_EQ(ReadAll(folder.Path("out.wav")),
            CanonicalHeader(channels, std::uint32_t(samples.size() * 2)) + Samples(samples));
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, WriterChannels, testing::Values(1, 2));

// --- Outputs beyond the 32-bit sizes -------------------------------------------

// The large header, built field by field: RF64 with a ds64 chunk.
std::string LargeHeader(int channels, std::uint64_t dataSize) {
  const std::uint64_t frames = dataSize / std::uint64_t(2 * channels);
  // This header is 80 bytes long: 12 for the start, 36 for the ds64 chunk, 24 for the format and 8
  // for the data chunk header. Without the first 8 bytes, 72 remain to be added to the data for
  // the file size. The 32-bit fields hold 0xFFFFFFFF, which tells a reader to take the sizes from
  // the ds64 chunk.
  return "RF64" + Le32(0xFFFFFFFF) + "WAVE" + "ds64" + Le32(28) + Le64(72 + dataSize) + Le64(dataSize) + Le64(frames) +
         Le32(0) + Fmt(std::uint16_t(channels)).substr(0, 24) + "data" + Le32(0xFFFFFFFF);
}

struct LayoutCase {
  const char* name;
  std::uint64_t expected;  // the data bytes announced before writing
  std::size_t samples;     // stereo samples written
  // The layout after closing, which can differ from the one chosen at opening.
  bool large;
};

class LargeLayout : public WaveFileTest, public testing::WithParamInterface<LayoutCase> {};

// A limit of 1000 bytes stands for the 4 GiB one. Whatever was announced,
// the header fits the data written; a file that fits is the plain one.
TEST_P(LargeLayout, TheHeaderFollowsTheDataWrittenWhateverWasExpected) {
  const LayoutCase& c = GetParam();
  const std::vector<std::int16_t> samples = Ramp(c.samples, -30000, 7);
  wave.SetFileName(folder.Path("out.wav"));
  // The limit and the expected size have to be set before OpenWrite, because that call picks the
  // first layout from them.
  wave.SetPlainDataLimit(1000);
  wave.ExpectDataBytes(c.expected);
  wave.OpenWrite();
  // Nothing is written yet, so only the announced size counts here.
  EXPECT_EQ(wave.LargeLayout(), c.expected > 1000);
  for (std::size_t at = 0; at < samples.size(); at += 4096) {
    // Pieces of 4096 samples are 2048 stereo frames; the last piece may be smaller.
    wave.WriteBlock16(samples.data() + at, int(std::min<std::size_t>(4096, samples.size() - at) / 2));
  }
  // Closing settles the layout. If it differs from the one chosen at opening, the data has to move
  // by 36 bytes, the difference between headers of 44 and 80 bytes.
  wave.Close();
  const std::uint64_t bytes = samples.size() * 2;
  const std::string header = c.large ? LargeHeader(2, bytes) : CanonicalHeader(2, std::uint32_t(bytes));
  // Compared as a truth value, so a mismatch does not print megabytes of samples.
  EXPECT_TRUE(ReadAll(folder.Path("out.wav")) == header + Samples(samples));
}

// Samples take two bytes: 200 of them are 400 bytes and fit, 1000 are 2000 bytes and do not. The
// last case writes 500 samples, exactly the 1000 bytes of the limit, and still gets the plain
// header, so the limit itself belongs to the plain layout. The long case is 6 MiB and 12 bytes, so
// its last piece is a short one.
INSTANTIATE_TEST_SUITE_P(Writer, LargeLayout,
                         testing::Values(LayoutCase{"FitsAsExpected", 0, 200, false},
                                         LayoutCase{"ExpectedLargeButFits", 5000, 200, false},
                                         LayoutCase{"LargeAsExpected", 5000, 1000, true},
                                         LayoutCase{"ExpectedToFitButLarge", 0, 1000, true},
                                         // The data moves through a buffer of a megabyte, in pieces.
                                         LayoutCase{"MovedInPieces", 0, 3 * 1024 * 1024 + 6, true},
                                         LayoutCase{"MovedBackInPieces", 1u << 30, 500, false}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// 3000 stereo frames, written with the large header: a limit of 1000 bytes
// stands for the 4 GiB one.
std::vector<std::int16_t> WriteLargeFile(TMWaveFile& writer, const std::string& path) {
  const std::vector<std::int16_t> samples = Ramp(2 * 3000, 11, 13);
  writer.SetFileName(path);
  writer.SetPlainDataLimit(1000);
  writer.OpenWrite();
  writer.WriteBlock16(samples.data(), 3000);
  // Closing puts the final sizes into the header; a reader that opens the path needs them.
  writer.Close();
  return samples;
}

TEST_F(WaveFileTest, ALargeFileReadsBackThroughTheConvertingInput) {
  const std::vector<std::int16_t> samples = WriteLargeFile(wave, folder.Path("large.wav"));
  TMacmMP3In in;
  in.SetFileName(folder.Path("large.wav"));
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  // This class counts bytes: 3000 frames of 4 bytes. TMWaveFile gives 3000 for the same file.
  EXPECT_EQ(in.DataLength(), 12000);
  ASSERT_TRUE(in.Restart());
  std::vector<std::int16_t> read(8192);
  std::vector<std::int16_t> all;
  for (int frames; (frames = in.ReadSamples(read.data(), 8191)) > 0;) {
    // The read returns frames, so two samples are taken for each. What lies behind them in the
    // block is not part of the file.
    all.insert(all.end(), read.begin(), read.begin() + 2 * frames);
  }
  EXPECT_TRUE(all == samples);
  EXPECT_FALSE(in.ConversionFailed());
}

// What the writer's tests write, the WAV reader reads back: the same
// samples at the sizes of the ds64 chunk.
TEST_F(WaveFileTest, ALargeFileReadsBackThroughTheWavReader) {
  const std::vector<std::int16_t> samples = WriteLargeFile(wave, folder.Path("large.wav"));
  TMWaveFile in;
  in.SetFileName(folder.Path("large.wav"));
  in.OpenRead();
  ASSERT_EQ(in.OpenMode(), TMWaveFile::kReading);
  EXPECT_EQ(in.DataOffset(), TMWaveFile::kLargeHeaderSize);
  EXPECT_EQ(in.TotalFrames(), 3000);
  // Room for one frame more than the file has, so the count of 3000 shows that the read stops at
  // the end of the data.
  std::vector<std::int16_t> read(2 * 3000 + 2);
  EXPECT_EQ(in.ReadBlock16(read.data(), int(read.size()) - 1, true), 3000);
  read.resize(samples.size());
  EXPECT_TRUE(read == samples);
  EXPECT_TRUE(in.EndOfData());
  EXPECT_FALSE(in.DataBeyondEnd());
  EXPECT_TRUE(in.Restart()) << "the header it was opened with still holds";
}

// A file of `length` bytes that holds `bytes` at `offset` and nothing
// elsewhere: sparse, so that a file beyond 4 GiB costs no disk.
void Place(const std::string& path, std::uint64_t offset, const std::string& bytes, std::uint64_t length) {
  {
    // Opening for both input and output keeps what the file holds, such as a header written
    // before, but fails if the file does not exist yet.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file << bytes;
  }
  // The stream is closed and flushed by now. Extending the file leaves a hole that reads as zeros.
  // A failure here ends only this function, not the test that called it.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
}

// --- RF64 files beyond 4 GiB ---------------------------------------------------

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

struct PlaceholderEnd {
  const char* name;
  std::string bytes;  // where the data chunk's 32-bit size would end it
};

class Rf64BeyondFourGiB : public WaveFileTest, public testing::WithParamInterface<PlaceholderEnd> {};

// A stereo file of 4 GiB and 4 MiB of data. Read by its 32-bit size, its
// data chunk would end 0xFFFFFFFF bytes in, and what stands there would
// decide whether the file opens.
TEST_P(Rf64BeyondFourGiB, OpensAtItsDs64SizesThroughBothReaders) {
  const std::uint64_t dataSize = kFourGiB + (4u << 20);
  const std::string path = folder.Write("big.wav", LargeHeader(2, dataSize) + Samples(Ramp(8)));
  // The placeholder size is one byte less than 4 GiB, so this spot lies about 4 MiB before the end
  // of the real data.
  Place(path, TMWaveFile::kLargeHeaderSize + std::uint64_t{0xFFFFFFFF}, GetParam().bytes,
        TMWaveFile::kLargeHeaderSize + dataSize);

  wave.SetFileName(path);
  wave.OpenRead();
  ASSERT_EQ(wave.OpenMode(), TMWaveFile::kReading);
  EXPECT_EQ(wave.TotalFrames(), std::int64_t(dataSize / 4));
  std::int16_t first[8];
  EXPECT_EQ(wave.ReadBlock16(first, 7, true), 4);
  EXPECT_EQ(std::vector<std::int16_t>(first, first + 8), Ramp(8));
  // Three frames before the end, a read that asks for four must return three.
  EXPECT_TRUE(wave.SeekFrame(wave.TotalFrames() - 3));
  EXPECT_EQ(wave.ReadBlock16(first, 7, true), 3);
  EXPECT_TRUE(wave.EndOfData());
  EXPECT_FALSE(wave.DataBeyondEnd());

  // The first reader still has the file open while the second one reads its header.
  TMacmMP3In in;
  in.SetFileName(path);
  EXPECT_EQ(in.SourceFormatTag(), 1);
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_EQ(in.DataLength(), std::int64_t(dataSize));
  EXPECT_FALSE(in.DataBeyondEnd());
}

// With an empty string nothing is placed and the hole reads as zeros. The other two put a chunk
// header there whose size leads past the end of the file, and bytes that make no chunk name.
INSTANTIATE_TEST_SUITE_P(
    Files, Rf64BeyondFourGiB,
    testing::Values(PlaceholderEnd{"Zeros", ""},
                    PlaceholderEnd{"AChunkHeaderThatClaimsMoreThanTheFile", "LIST" + Le32(0x7FFFFFF0)},
                    PlaceholderEnd{"BytesThatAreNoChunkHeader", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}),
    [](const testing::TestParamInfo<PlaceholderEnd>& info) { return info.param.name; });

// Mono at 16 bits, 2^31 frames and 100 more: past a 32-bit count, the
// frames at the end are still the file's last ones.
TEST_F(WaveFileTest, MoreFramesThanA32BitCountHoldsAreReadToTheEnd) {
  // A signed 32-bit count ends at 2^31 - 1, and the data is 200 bytes longer than 4 GiB, so both
  // the frame count and the byte size need 64 bits.
  const std::int64_t frames = (std::int64_t{1} << 31) + 100;
  const std::string path = folder.Write("long.wav", LargeHeader(1, std::uint64_t(frames) * 2));
  // Only the last 30 frames are written; the rest is a hole, so reading a ramp proves that the
  // seek went to the right place.
  Place(path, TMWaveFile::kLargeHeaderSize + std::uint64_t(frames - 30) * 2, Samples(Ramp(30)),
        TMWaveFile::kLargeHeaderSize + std::uint64_t(frames) * 2);
  wave.SetFileName(path);
  wave.OpenRead();
  ASSERT_EQ(wave.TotalFrames(), frames);
  EXPECT_EQ(wave.DataLength(), frames);
  EXPECT_EQ(wave.Progress(), 0);
  ASSERT_TRUE(wave.SeekFrame(frames - 30));
  EXPECT_EQ(wave.DataPosition(), frames - 30);
  std::vector<std::int16_t> block(4096);
  EXPECT_EQ(wave.ReadSamples(block.data(), 4095), 30);
  block.resize(30);
  EXPECT_EQ(block, Ramp(30));
  EXPECT_TRUE(wave.EndOfData());
  // The frames passed over by the seek count as read: a hundredth is 21474837 frames, and the
  // total divided by it gives 100.
  EXPECT_EQ(wave.Progress(), 100);
  EXPECT_FALSE(wave.EndedEarly());
}

TEST_F(WaveFileTest, WriterDestroyedWithoutCloseStillGetsItsHeader) {
  {
    TMWaveFile writer;
    writer.SetFileName(folder.Path("out.wav"));
    writer.OpenWrite();
    // The temporary vector lives until the end of the statement, which is long enough for the
    // call. The end of the scope then destroys the writer, which has to complete the sizes.
    writer.WriteBlock16(Ramp(8).data(), 4);
  }
  EXPECT_EQ(ReadAll(folder.Path("out.wav")), CanonicalHeader(2, 16) + Samples(Ramp(8)));
}

TEST_F(WaveFileTest, OpenReadOnTheWriterClosesItAndReadsWhatItWrote) {
  wave.SetFileName(folder.Path("out.wav"));
  wave.OpenWrite();
  wave.WriteBlock16(Ramp(12).data(), 6);
  // The provisional header still says zero frames, so the writer must be finished before the same
  // file is read.
  wave.OpenRead();
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kReading);
  EXPECT_EQ(wave.TotalFrames(), 6);
  std::int16_t block[12];
  EXPECT_EQ(wave.ReadSamples(block, 11), 6);
  EXPECT_EQ(std::vector<std::int16_t>(block, block + 12), Ramp(12));
}

TEST_F(WaveFileTest, SettingTheFileNameClosesTheWriterFirst) {
  wave.SetFileName(folder.Path("out.wav"));
  wave.OpenWrite();
  wave.WriteBlock16(Ramp(4).data(), 2);
  // The file must be completed under its old name before the new one is taken over.
  wave.SetFileName(folder.Path("other.wav"));
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
  EXPECT_EQ(wave.FileName(), folder.Path("other.wav"));
  EXPECT_EQ(ReadAll(folder.Path("out.wav")), CanonicalHeader(2, 8) + Samples(Ramp(4)));
}

TEST_F(WaveFileTest, EightBitWriterRefusesBlocks) {
  wave.SetBitsPerSample(8);
  wave.SetFileName(folder.Path("out.wav"));
  // Opening at 8 bits works; it is the block of 16-bit samples that is refused.
  wave.OpenWrite();
  try {
    wave.WriteBlock16(Ramp(4).data(), 2);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), folder.Path("out.wav") + "  not Stereo16bitSelect");
  }
}

TEST_F(WaveFileTest, UncreatableFileRaisesTheWriteErrorAtTheFirstBlock) {
  const std::string path = folder.Path("no/such/folder/out.wav");
  wave.SetFileName(path);
  // As with reading, a failed open is silent, and the first block raises the error with the
  // system's reason for it.
  EXPECT_NO_THROW(wave.OpenWrite());
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
  try {
    wave.WriteBlock16(Ramp(4).data(), 2);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), path + " " + SystemText(ENOENT));
  }
}

TEST_F(WaveFileTest, FullDiskIsReportedWithTheSystemText) {
  // On Linux every write to this device fails with ENOSPC. Systems without it skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  wave.SetFileName("/dev/full");
  try {
    // The header is written at once, so the full disk shows here and not at the first block.
    wave.OpenWrite();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "/dev/full WriteWaveHdr: can not write" + SystemText(ENOSPC));
  }
  // Closing tries the header again and fails the same way, but ends closed.
  EXPECT_THROW(wave.Close(), EWriteError);
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
}

// --- Failed writes ----------------------------------------------------------------

// For as long as it lives, the system refuses to let a file pass `bytes`,
// as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Starting from the saved values keeps the hard limit as it is. Lowering that one could not be
    // undone without privileges.
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error code instead, so this has to be in place before the limit is.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored last, so the signal stays ignored for as long as the lowered limit holds.
    std::signal(SIGXFSZ, previous_);
  }
  // The limit belongs to the whole process, and a copy would restore it a second time.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

struct WriteFailure {
  const char* name;
  int frames;        // stereo frames written in one block
  rlim_t limit;      // the most bytes the file may have
  const char* step;  // what the error names
};

class WriteFailures : public WaveFileTest, public testing::WithParamInterface<WriteFailure> {};

// A limit of 1000 bytes stands for the 4 GiB one, so that closing a file
// that grew past it moves its data behind the large header.
TEST_P(WriteFailures, NameTheWriteThatFailed) {
  const WriteFailure& c = GetParam();
  const std::string path = folder.Path("out.wav");
  wave.SetFileName(path);
  wave.SetPlainDataLimit(1000);
  wave.OpenWrite();
  const std::vector<std::int16_t> samples = Ramp(std::size_t(2 * c.frames));
  // Set only after the header has been written, and lifted before the fixture's wave object is
  // destroyed, because locals go first.
  const FileSizeLimit limit(c.limit);
  // Depending on the case the error comes from the block or from closing, so both calls stand in
  // one try.
  try {
    wave.WriteBlock16(samples.data(), c.frames);
    wave.Close();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Parts().File, path);
    EXPECT_EQ(e.Parts().Step, c.step);
    EXPECT_NE(e.Parts().SystemText, "");
  }
}

// In the first case 4000 bytes of samples pass a limit of 2000. In the second the 1200 bytes end
// exactly at the limit of 1244, but they exceed the plain limit of 1000, so closing needs 80 bytes
// of header and a file of 1280.
INSTANTIATE_TEST_SUITE_P(
    Writer, WriteFailures,
    testing::Values(WriteFailure{"SamplesPastTheLimit", 1000, 2000, "WriteWaveData: can not write"},
                    // The samples fit; the large header does not.
                    WriteFailure{"LargeHeaderPastTheLimit", 300, 44 + 1200, "WriteWaveHdr: can not write"}),
    [](const testing::TestParamInfo<WriteFailure>& info) { return info.param.name; });

// --- Properties ---------------------------------------------------------------

TEST_F(WaveFileTest, StartsAsStereoSixteenBitAt44100) {
  EXPECT_EQ(wave.OpenMode(), TMWaveFile::kClosed);
  EXPECT_EQ(wave.GetChannels(), wioStereo);
  EXPECT_EQ(wave.BitsPerSample(), 16);
  EXPECT_EQ(wave.SamplesPerSec(), 44100);
  EXPECT_EQ(wave.BlockAlign(), 4);
  EXPECT_EQ(wave.FramesWritten(), 0);
  // Without an open file both the length and the position are -1, which sets them apart from an
  // empty file.
  EXPECT_EQ(wave.DataLength(), -1);
  EXPECT_EQ(wave.DataPosition(), -1);
}

TEST_F(WaveFileTest, PropertySettersStoreOnlyValidValues) {
  wave.SetChannels(wioMono);
  EXPECT_EQ(wave.Channels(), wioMono);
  // An invalid channel value does not keep the mono set before but falls back to stereo.
  wave.SetChannels(wioChannelsErr);
  EXPECT_EQ(wave.Channels(), wioStereo);
  wave.SetBitsPerSample(8);
  // An invalid sample size, in contrast, is ignored, and the 8 set before stays.
  wave.SetBitsPerSample(24);
  EXPECT_EQ(wave.BitsPerSample(), 8);
  wave.SetSamplesPerSec(22050);
  EXPECT_EQ(wave.SamplesPerSec(), 22050);
  // The setters do not derive the block alignment; opening does.
  EXPECT_EQ(wave.BlockAlign(), 4);
}

TEST_F(WaveFileTest, FormatCannotChangeWhileOpen) {
  const std::string path = OpenBytes(Wav(1, Ramp(4)));
  const std::vector<std::function<void()>> setters = {
      [&] { wave.SetChannels(wioStereo); }, [&] { wave.SetBitsPerSample(8); }, [&] { wave.SetSamplesPerSec(8000); }};
  for (const auto& set : setters) {
    errno = EACCES;  // cleared first: no system text follows
    try {
      set();
      FAIL() << "no error";
    } catch (const EReadError&) {
      FAIL() << "wrong kind";
    } catch (const EWriteError&) {
      FAIL() << "wrong kind";
    } catch (const EFilerError& e) {
      EXPECT_EQ(std::string(e.what()), path + " can not change property ");
    }
  }
  EXPECT_EQ(wave.Channels(), wioMono);
  EXPECT_EQ(wave.SamplesPerSec(), 44100);
}

TEST_F(WaveFileTest, AssignCopiesTheFormatOfAnotherFile) {
  OpenBytes(Riff(Fmt(1, 22050) + Data(Ramp(4))));
  TMWaveFile writer;
  // The source may be open while its format is copied; only the target has to be closed, as the
  // last line shows.
  writer.Assign(wave);
  EXPECT_EQ(writer.Channels(), wioMono);
  EXPECT_EQ(writer.SamplesPerSec(), 22050);
  EXPECT_EQ(writer.BitsPerSample(), 16);
  EXPECT_THROW(wave.Assign(writer), EFilerError);  // the reader is open
}

}  // namespace
