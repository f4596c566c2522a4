/*
 * Tests of TMacmMP3In, which reads WAV and MP3 sources of various rates and hands out 16-bit
 * samples at 44100 Hz. A test usually puts a built or stored file into a temporary folder, names
 * it with SetFileName, lets a query such as SourceFormatTag read the header, calls Restart and
 * then drains ReadSamples until it returns zero. Expected lengths follow from the duration: the
 * source frame count times 44100 over the source rate. Bad headers surface as exceptions whose
 * text starts with the path, while a missing file is reported by a false result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "FileErrors.h"
#include "Mp3Frame.h"
#include "TMacmMP3In.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// An unreadable fixture comes back as an empty string, not as an error here, so it shows up later
// as a failed open or length check.
std::string Fixture(const std::string& name) { return ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name); }

// Everything the input delivers after Restart, read in blocks of `words`.
std::vector<std::int16_t> ReadAllSamples(TMacmMP3In& in, int words = 4096) {
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> block(static_cast<std::size_t>(words));
  const std::size_t channels = static_cast<std::size_t>(in.GetChannels());
  // The bound ends the loop even if the reader never reports its end, so such a fault fails a
  // check instead of hanging the run.
  for (int guard = 0; guard < 100000; ++guard) {
    // The second argument is the last index of the block, not its size: 8191 for 8192 samples,
    // which gives up to 4096 stereo frames. The result counts frames, so it is multiplied by the
    // channels before copying.
    const int frames = in.ReadSamples(block.data(), words - 1);
    if (frames <= 0) break;
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  }
  return all;
}

// Compares each sample with the one a frame earlier in the same channel; in stereo with nothing
// skipped, the first pair is s[2] and s[0]. A gap or repeated block in a smooth tone shows as a
// large step. Input of one frame or less gives 0, so a length check has to go with it.
int LargestStep(const std::vector<std::int16_t>& s, std::size_t channels, std::size_t skipFrames) {
  int largest = 0;
  for (std::size_t i = (skipFrames + 1) * channels; i < s.size(); ++i) {
    largest = std::max(largest, std::abs(s[i] - s[i - channels]));
  }
  return largest;
}

class ConvertingInput : public testing::Test {
 protected:
  // Opens `path` as the window does: name, format, then Restart.
  bool Open(const std::string& path) {
    // The format query is made for its header reading; its value is dropped. A header that is
    // refused throws from here, before Restart is reached.
    in.SetFileName(path);
    in.SourceFormatTag();
    return in.Restart();
  }
  std::string ErrorOf(const std::string& path) {
    in.SetFileName(path);
    // Only EReadError is turned into text. Other exception types leave the helper and fail the
    // test.
    try {
      in.SourceFormatTag();
    } catch (const EReadError& e) {
      return e.what();
    }
    return "(no error)";
  }

  // Declared before the input so that it is destroyed after it: the folder is removed once the
  // input is gone.
  TempFolder folder;
  TMacmMP3In in;
};

TEST_F(ConvertingInput, Reads8BitMono22050AsSixteenBitStereo44100) {
  std::string bytes;
  // 8-bit WAV samples are unsigned around 128, so this sine runs from 68 to 188.
  for (int i = 0; i < 2205; ++i) bytes += static_cast<char>(128 + std::lround(60 * std::sin(i * 0.2)));
  const std::string path = folder.Write("low.wav", Riff(Fmt(1, 22050, 8) + Chunk("data", bytes)));
  in.SetFileName(path);
  EXPECT_EQ(in.SourceFormatTag(), 1);
  EXPECT_EQ(in.SourceBitsPerSample(), 8);
  EXPECT_EQ(in.SourceSamplesPerSec(), 22050);
  EXPECT_EQ(in.SourceChannels(), wioMono);
  EXPECT_EQ(in.DataLength(), 2205);
  ASSERT_TRUE(in.Restart());
  const auto samples = ReadAllSamples(in);
  // 2205 frames at 22050 Hz last 0.1 s, which is 4410 frames at 44100 Hz. The tolerance leaves
  // room for rounding at the ends of the rate conversion.
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 4410, 2);
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]);
  EXPECT_TRUE(in.EndOfData());
  EXPECT_EQ(in.Progress(), 100);
}

TEST_F(ConvertingInput, ReportsASixteenBit44100FileForTheDirectReader) {
  const std::string path = folder.Write("cd.wav", Wav(2, Ramp(400)));
  in.SetFileName(path);
  EXPECT_EQ(in.SourceFormatTag(), 1);
  EXPECT_EQ(in.SourceBitsPerSample(), 16);
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_EQ(in.SourceChannels(), wioStereo);
}

TEST_F(ConvertingInput, ServesTheLastBytesAndZeroesTheRest) {
  // 4346 mono frames become 4346 stereo frames: one full block of 8192
  // samples, then 1000 bytes.
  const std::string path = folder.Write("m.wav", Wav(1, Ramp(4346)));
  ASSERT_TRUE(Open(path));
  // The filler 7 is neither silence nor left to chance: zeros found after the short read must have
  // been written by ReadSamples.
  std::vector<std::int16_t> block(8192, 7);
  EXPECT_EQ(in.ReadSamples(block.data(), 8191), 4096);
  EXPECT_FALSE(in.EndOfData());
  std::fill(block.begin(), block.end(), 7);
  // 4346 - 4096 leaves 250 frames, or 500 samples. The result counts only real frames, although
  // the rest of the block is cleared too.
  EXPECT_EQ(in.ReadSamples(block.data(), 8191), 250);
  EXPECT_TRUE(in.EndOfData());
  EXPECT_EQ(block[498], block[499]);
  for (std::size_t i = 500; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(in.ReadSamples(block.data(), 8191), 0);
}

TEST_F(ConvertingInput, FollowsTheOutputChannelSetting) {
  const std::string path = folder.Write("s.wav", Wav(2, {100, 300, -5, -4}));
  in.SetOutChannels(wioMono);
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(in.GetChannels(), wioMono);
  // Mono output is the mean of both channels: (100 + 300) / 2 = 200. The second frame fixes the
  // rounding: -9 / 2 gives -4, toward zero, where a shift or floor would give -5.
  EXPECT_EQ(ReadAllSamples(in), (std::vector<std::int16_t>{200, -4}));
}

TEST_F(ConvertingInput, SkipsAPaddedOddChunkLikeTheWavReader) {
  const std::string path =
      folder.Write("list.wav", Riff(Fmt(1, 22050, 16) + Chunk("LIST", "abc", true) + Data(Ramp(100))));
  ASSERT_TRUE(Open(path));
  // 100 samples of two bytes. A reader that forgot the pad byte after the three-byte LIST body
  // would look for the next chunk one byte too early and miss "data".
  EXPECT_EQ(in.DataLength(), 200);
}

struct ErrorCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* file;
  std::string bytes;
  const char* text;  // after the path
};

class InputErrors : public ConvertingInput, public testing::WithParamInterface<ErrorCase> {};

TEST_P(InputErrors, CarryThePathAndTheStep) {
  const std::string path = folder.Write(GetParam().file, GetParam().bytes);
  EXPECT_EQ(ErrorOf(path), path + GetParam().text);
  EXPECT_THROW(in.Restart(), EReadError);  // it reads the header anew
}

// One frame header followed by zeros, so no second header confirms the first.
std::string Mp3Bytes(std::size_t total) {
  std::string bytes = "\xFF\xFB\x90\x64";
  bytes.resize(total, '\0');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, InputErrors,
    // Headers the WAV path refuses and libsndfile does not serve either.
    testing::Values(
        ErrorCase{"ThreeChannels", "t.wav", Riff(Fmt(3) + Data(Ramp(9))), " "},
        ErrorCase{"UnknownCoding", "u.wav", Riff(Fmt(1, 44100, 4, 0x1234) + Data(Ramp(10))), " "},
        ErrorCase{"NoRiff", "r.wav", "RIFX" + Wav(1, Ramp(4)).substr(4), " ReadWaveHdr:\"RIFF\" not found"},
        ErrorCase{"NoWave", "w.wav", Riff("").substr(0, 8) + "AVI " + Fmt(1), " ReadWaveHdr:\"WAVE\" not found"},
        ErrorCase{"DataBeforeFmt", "f.wav", Riff(Data(Ramp(4)) + Fmt(1)), " ReadWaveHdr:\"fmt \" not found"},
        ErrorCase{"NoData", "d.wav", Riff(Fmt(1)), " ReadWaveHdr:\"data\" errors"},
        ErrorCase{"Mp3Of104Bytes", "short.mp3", Mp3Bytes(104), " notMP3 "},
        ErrorCase{"Mp3WithoutHeader", "none.MP3", std::string(5000, '\x55'), " notMP3 "},
        ErrorCase{"UnknownKindWithOneLookAlike", "x.dat", Mp3Bytes(3000), " notMP3 "}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(ConvertingInput, AMissingFileKeepsTheFormatReadBefore) {
  in.SetFileName(folder.Write("a.wav", Riff(Fmt(1, 22050, 8) + Chunk("data", "abcd"))));
  EXPECT_EQ(in.SourceSamplesPerSec(), 22050);
  in.SetFileName(folder.Path("missing.wav"));
  // A missing file gives false where a bad header throws, and the format values of the previous
  // file stay readable. With no source open, the position is -1.
  EXPECT_FALSE(in.OpenSource());
  EXPECT_EQ(in.SourceSamplesPerSec(), 22050);
  EXPECT_FALSE(in.Restart());
  EXPECT_EQ(in.DataPosition(), -1);
}

TEST_F(ConvertingInput, ALawAtItsOwnRateGoesThroughTwoStreams) {
  std::string bytes(800, '\xD5');
  const std::string path = folder.Write("alaw.wav", Riff(Fmt(1, 8000, 8, 6) + Chunk("data", bytes)));
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(in.SourceFormatTag(), 6);
  EXPECT_TRUE(in.Mp3.UsesTwoStreams());
  const auto samples = ReadAllSamples(in);
  // 800 one-byte samples at 8000 Hz are 0.1 s, hence 4410 output frames.
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 4410, 2);
}

TEST_F(ConvertingInput, ADataSizeBeyondTheFileEndsWithWhatIsThere) {
  std::string wav = Wav(1, Ramp(1000));
  wav.resize(wav.size() - 600);  // 700 frames remain
  // The first 36 bytes, RIFF header and fmt chunk, are replaced to set 22050 Hz. The data chunk
  // kept from offset 36 still claims 2000 bytes but holds 1400, so 700 frames become 1400.
  const std::string path = folder.Write("cut.wav", Riff(Fmt(1, 22050, 16)) + wav.substr(36));
  ASSERT_TRUE(Open(path));
  const auto samples = ReadAllSamples(in);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2, 1400, 2);
  EXPECT_TRUE(in.EndOfData());
}

TEST_F(ConvertingInput, HandsOutWaitingOutputBeforeReadingMoreSource) {
  const std::string path = folder.Write("in.wav", Riff(Fmt(1, 22050, 16) + Data(Ramp(22050))));
  ASSERT_TRUE(Open(path));
  // The undisturbed pass is the reference; the second pass must match it sample for sample,
  // however small its steps are.
  const auto expected = ReadAllSamples(in);
  ASSERT_TRUE(in.Restart());
  // Steps that give out far less than they produce, as when an MP3's first
  // frame announced fewer samples per byte than the stream has.
  in.Mp3.Header1.TargetLength = 400;
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> block(200);
  for (int frames; (frames = in.ReadSamples(block.data(), 199)) > 0;) {
    all.insert(all.end(), block.begin(), block.begin() + 2 * frames);
    // Four output samples come from one source sample (two bytes): the
    // source is read no further ahead than a step or two.
    EXPECT_LE(in.DataPosition(), static_cast<std::int64_t>(all.size() / 2 + 2 * in.Mp3.SourceSize));
  }
  EXPECT_EQ(all, expected);
}

TEST_F(ConvertingInput, DecodesAnMp3ToItsExactLengthWithoutJumps) {
  ASSERT_TRUE(Open(folder.Write("tone.mp3", Fixture("tone44k_stereo.mp3"))));
  EXPECT_EQ(in.SourceFormatTag(), 85);
  EXPECT_EQ(in.SourceBitsPerSample(), 0);
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_EQ(in.DataLength(), static_cast<std::int64_t>(Fixture("tone44k_stereo.mp3").size()) - 4);
  EXPECT_EQ(in.DataPosition(), 0);
  // Different block sizes put the cuts between reads at different places in the stream, so samples
  // lost or doubled at a cut change the length or cause a jump.
  for (int words : {4096, 1000, 8192}) {
    ASSERT_TRUE(in.Restart());
    const auto samples = ReadAllSamples(in, words);
    EXPECT_EQ(samples.size(), 2u * 44100) << words;
    EXPECT_LT(LargestStep(samples, 2, 0), 1300) << words;
  }
  EXPECT_EQ(in.Progress(), 100);
}

TEST_F(ConvertingInput, SkipsAnId3TagBeforeTheFirstFrame) {
  // A tag holding a 48000 Hz look-alike (as pictures often do).
  std::string tag = std::string("ID3\x04\x00\x00\x00\x00\x01\x00", 10) + std::string(128, '\0');
  tag.replace(40, 4, "\xFF\xFB\x94\x64");
  ASSERT_TRUE(Open(folder.Write("tagged.Mp3", tag + Fixture("tone44k_stereo.mp3"))));
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_FALSE(in.Mp3.UsesTwoStreams());
  EXPECT_EQ(ReadAllSamples(in).size(), 2u * 44100);
}

// MPEG-1 at 48000 Hz, MPEG-2 at 22050 Hz and MPEG 2.5 at 8000 Hz: each
// opens at its own rate and reaches 44100 Hz at its full length (the 8000
// Hz file holds 16 frames of 576 samples, its encoder's delay included).
TEST_F(ConvertingInput, Mp3sOfOtherRatesReach44100) {
  struct Case {
    const char* name;
    int rate;
    // Expected output frames. For the 8000 Hz file 16 * 576 = 9216 source frames give 9216 *
    // 5.5125, about 50803.
    double frames;
  };
  for (const Case& c : {Case{"tone48k_stereo.mp3", 48000, 44100}, Case{"tone22k_mono.mp3", 22050, 44100},
                        Case{"tone8k_mono.mp3", 8000, 16 * 576 * 44100 / 8000.0}}) {
    const char* name = c.name;
    ASSERT_TRUE(Open(folder.Write(name, Fixture(name))));
    EXPECT_EQ(in.SourceSamplesPerSec(), c.rate) << name;
    EXPECT_TRUE(in.Mp3.UsesTwoStreams());
    const auto samples = ReadAllSamples(in);
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2, c.frames, 2) << name;
    // The first 200 output frames are left out of the jump check.
    EXPECT_LT(LargestStep(samples, 2, 200), 1300) << name;
  }
}

TEST_F(ConvertingInput, FilesOfOtherNamesAreExaminedByTheirContent) {
  in.SetFileName(folder.Write("sound.dat", Riff(Fmt(2, 48000, 16) + Data(Ramp(480)))));
  EXPECT_EQ(in.SourceSamplesPerSec(), 48000);
  // The same input object goes from a WAV to an MP3 without an extension, so nothing of the
  // previous format may decide how the new file is read.
  in.SetFileName(folder.Write("music", Fixture("tone44k_stereo.mp3")));
  EXPECT_EQ(in.SourceFormatTag(), 85);
  EXPECT_EQ(ErrorOf(folder.Write("noise.bin", std::string(4000, '\x33'))), folder.Path("noise.bin") + " notMP3 ");
}

TEST_F(ConvertingInput, ADamagedMp3NeverHangsOrCrashes) {
  std::string file = Fixture("tone44k_stereo.mp3");
  // The first 500 bytes stay intact so that the stream can still be recognised; after that every
  // 97th byte is changed, and the cut below shortens the end as well.
  for (std::size_t i = 500; i < file.size(); i += 97) file[i] = static_cast<char>(file[i] ^ 0x5A);
  file.resize(file.size() - 333);
  ASSERT_TRUE(Open(folder.Write("bad.mp3", file)));
  const auto samples = ReadAllSamples(in);
  // Damage may lose frames, so there is no lower limit. The upper one is a second of stereo plus
  // one frame of 1152 samples per channel.
  EXPECT_LE(samples.size(), 2u * 44100 + 2 * 1152);
  EXPECT_TRUE(in.EndOfData());
}

// The same frames with every header's bit rate index set to 0: a
// free-format stream, as encoders write them for rates off the table.
std::string AsFreeFormat(std::string mp3) {
  MemoryStream stream(std::vector<std::uint8_t>(mp3.begin(), mp3.end()));
  std::size_t at = static_cast<std::size_t>(Id3v2TagSize(stream));
  Mp3FrameHeader header;
  for (;;) {
    if (at + 4 > mp3.size()) break;
    // The step through unsigned 8 bits matters: a plain char of 0xFF may be negative and would
    // widen to 0xFFFFFFFF, spoiling the bits it is combined with.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(mp3[at + i])); };
    if (!ParseFrameHeader(byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3), header)) break;
    // Must come after parsing, since the cleared header no longer tells the frame's length. The
    // parsed copy still holds it for the step to the next frame. The mask keeps the low four bits,
    // so 0x90 becomes 0x00.
    mp3[at + 2] = static_cast<char>(mp3[at + 2] & 0x0F);
    at += static_cast<std::size_t>(header.FrameDistance());
  }
  return mp3;
}

TEST_F(ConvertingInput, AFreeFormatStreamIsFoundAndDecodedLikeTheSameFramesAtAFixedRate) {
  const std::string fixed = Fixture("tone44k_stereo.mp3");
  const std::string free = AsFreeFormat(fixed);
  // Without a real change to the headers, the comparison below would only set a file against
  // itself.
  ASSERT_NE(free, fixed);
  ASSERT_TRUE(Open(folder.Write("fixed.mp3", fixed)));
  const auto expected = ReadAllSamples(in);
  ASSERT_TRUE(Open(folder.Write("free.mp3", free)));
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_EQ(in.SourceChannels(), wioStereo);
  EXPECT_TRUE(ReadAllSamples(in) == expected);
  EXPECT_FALSE(in.ConversionFailed());
}

TEST_F(ConvertingInput, APipeIsRefusedWithoutWaitingForAWriter) {
  const std::string pipe = folder.Path("pipe.mp3");
  // Nobody opens the writing end, so a plain blocking open for reading would wait forever. The
  // refusal must therefore come without such a wait.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  in.SetFileName(pipe);
  try {
    in.SourceFormatTag();
    ADD_FAILURE() << "a pipe was opened";
  } catch (const EFilerError& e) {
    EXPECT_EQ(std::string(e.what()), pipe + " is not a regular file");
  }
}

}  // namespace
