// The files the converting input reads through libsndfile, one of each
// kind: what it reports of them, how many frames the conversion to 44100 Hz
// gives, and that their level comes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "DamagedFixtures.h"
#include "FileErrors.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"
#include "WaveFixtures.h"
#include "WideFixtures.h"

namespace {

using namespace wavefixtures;
using namespace widefixtures;

std::string Fixture(const std::string& name) { return ReadAll(std::string(RUVOWF_TEST_DATA) + "/" + name); }

// Everything the input delivers after Restart.
std::vector<std::int16_t> ReadAllSamples(TMacmMP3In& in) {
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> block(4096);
  const std::size_t channels = static_cast<std::size_t>(in.GetChannels());
  for (int frames; (frames = in.ReadSamples(block.data(), 4095)) > 0;) {
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  }
  return all;
}

int Peak(const std::vector<std::int16_t>& samples) {
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  return peak;
}

struct DecodedKind {
  const char* name;
  std::string bytes;
  const char* file;
  // What the input reports.
  int tag;
  int bits;
  wIoChannels channels;
  int rate;
  std::int64_t dataLength;
  // Frames at 44100 Hz, and how far the count may be off.
  double frames;
  double frameTolerance;
  // The peak of the source, and how close the output's must come.
  int peak;
  int peakTolerance;
};

class DecodedKinds : public testing::TestWithParam<DecodedKind> {
 protected:
  TempFolder folder;
  TMacmMP3In in;
};

TEST_P(DecodedKinds, ReportTheirFormatAndConvertToTheirLengthAndLevel) {
  const DecodedKind& c = GetParam();
  in.SetFileName(folder.Write(c.file, c.bytes));
  EXPECT_EQ(in.SourceFormatTag(), c.tag);
  EXPECT_EQ(in.Kind(), TMacmMP3In::SourceKind::Decoded);
  EXPECT_EQ(in.SourceBitsPerSample(), c.bits);
  EXPECT_EQ(in.SourceChannels(), c.channels);
  EXPECT_EQ(in.SourceSamplesPerSec(), c.rate);
  EXPECT_EQ(in.DataLength(), c.dataLength);
  ASSERT_TRUE(in.Restart());
  EXPECT_EQ(in.DataPosition(), 0);
  const auto samples = ReadAllSamples(in);
  EXPECT_NEAR(static_cast<double>(samples.size()) / 2, c.frames, c.frameTolerance);
  EXPECT_NEAR(Peak(samples), c.peak, c.peakTolerance);
  EXPECT_TRUE(in.EndOfData());
  EXPECT_FALSE(in.ConversionFailed());
  EXPECT_FALSE(in.EndedBeforeAnnounced()) << "every frame it announces came";
  EXPECT_FALSE(in.DataBeyondEnd());
  EXPECT_EQ(in.DataPosition(), c.dataLength);
  if (c.dataLength >= 200) {
    EXPECT_EQ(in.Progress(), 100);
  }
}

// Sines of amplitude 0.5 peak at 16384 in 16 bits; the rounding to 16 bits
// and the rate conversion keep the peak within a step or two. Lossy codings
// may change it by a few percent.
constexpr int kHalfScale = 16384;
constexpr int kLossless = 20;
constexpr int kEightBits = 256;  // one step of an 8-bit sample
constexpr int kLossy = 820;      // 5 %
// Lossless kinds at 44100 Hz give exactly their frames; a rate conversion
// may give one or two frames more or less.
constexpr double kExact = 0;
constexpr double kResampled = 2;

std::string Wide(std::uint16_t channels, std::uint32_t rate, int bits, std::size_t frames) {
  return Riff(Fmt(channels, rate, std::uint16_t(bits)) +
              Chunk("data", IntegerSamples(Sine(frames, channels, rate), bits)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodedKinds,
    testing::Values(
        DecodedKind{"Plain24Bit48000", Wide(2, 48000, 24, 4800), "p24.wav", 1, 24, wioStereo, 48000, 4800 * 6, 4410,
                    kResampled, kHalfScale, kLossless},
        // Written by sox: extensible format, a full-scale sine whose tops
        // clip in 16 bits.
        DecodedKind{"Extensible24BitBySox", Fixture("sine24_48k_mono.wav"), "sox24.wav", 1, 24, wioMono, 48000,
                    2400 * 3, 2205, kResampled, 32767, kLossless},
        DecodedKind{"Plain32Bit", Wide(1, 44100, 32, 2205), "p32.wav", 1, 32, wioMono, 44100, 2205 * 4, 2205, kExact,
                    kHalfScale, kLossless},
        DecodedKind{"Plain8BitOfAnotherContainer", Rf64(Fmt(1, 44100, 8), IntegerSamples(Sine(2205, 1, 44100), 8), 1),
                    "p8.rf64", 1, 8, wioMono, 44100, 2205, 2205, kExact, kHalfScale, kEightBits},
        DecodedKind{
            "PlainFloat",
            Riff(Fmt(2, 44100, 32, 3) + Chunk("fact", Le32(2205)) + Chunk("data", FloatSamples(Sine(2205, 2, 44100)))),
            "f32.wav", 3, 32, wioStereo, 44100, 2205 * 8, 2205, kExact, kHalfScale, kLossless},
        // Written by ffmpeg: extensible float, its left channel 20 % over.
        DecodedKind{"ExtensibleFloatWithOvers", Fixture("float_overs_stereo.wav"), "overs.wav", 3, 32, wioStereo, 44100,
                    2205 * 8, 2205, kExact, 32768, 0},
        DecodedKind{
            "ExtensibleDouble",
            Riff(ExtensibleFmt(1, 22050, 64, kFloatSubFormat) + Chunk("data", DoubleSamples(Sine(1103, 1, 22050)))),
            "f64.wav", 3, 64, wioMono, 22050, 1103 * 8, 2206, kResampled, kHalfScale, kLossless},
        DecodedKind{"Broadcast24BitWithBextFirst",
                    Riff(Bext() + Fmt(2, 44100, 24) + Chunk("data", IntegerSamples(Sine(2205, 2, 44100), 24))),
                    "bwf.wav", 1, 24, wioStereo, 44100, 2205 * 6, 2205, kExact, kHalfScale, kLossless},
        DecodedKind{"Rf64InCode",
                    Rf64(ExtensibleFmt(2, 96000, 24, kPcmSubFormat), IntegerSamples(Sine(9600, 2, 96000), 24), 6),
                    "big.wav", 1, 24, wioStereo, 96000, 9600 * 6, 4410, kResampled, kHalfScale, kLossless},
        // A 16-bit 44100 Hz file, but of another container than RIFF.
        DecodedKind{"Rf64ByFfmpeg", Fixture("tone44k_mono_rf64.wav"), "rf64.wav", 1, 16, wioMono, 44100, 2205 * 2, 2205,
                    kExact, kHalfScale, kLossless},
        // FLAC is gapless: exactly the frames that went in.
        DecodedKind{"Flac", Fixture("tone44k_stereo.flac"), "tone.flac", 1, 16, wioStereo, 44100, 22050 * 4, 22050,
                    kExact, kHalfScale, kLossless},
        DecodedKind{"FlacUnderAnyName", Fixture("tone44k_stereo.flac"), "tone.bin", 1, 16, wioStereo, 44100, 22050 * 4,
                    22050, kExact, kHalfScale, kLossless},
        DecodedKind{"FlacNamedWav", Fixture("tone44k_stereo.flac"), "tone.WAV", 1, 16, wioStereo, 44100, 22050 * 4,
                    22050, kExact, kHalfScale, kLossless},
        // Vorbis and Opus pad their first and last blocks (Opus also skips
        // 312 frames of encoder delay); the library trims both by the
        // stream's end position, so the count holds to the frame (and to
        // the rate conversion's frame or two for Opus, always at 48000 Hz).
        DecodedKind{"OggVorbis", Fixture("tone44k_stereo.ogg"), "tone.ogg", 0, 0, wioStereo, 44100, 11025 * 4, 11025,
                    kExact, kHalfScale, kLossy},
        DecodedKind{"Opus", Fixture("tone48k_stereo.opus"), "tone.opus", 0, 0, wioStereo, 48000, 12000 * 4, 11025,
                    kResampled, kHalfScale, kLossy},
        DecodedKind{"Aiff", Fixture("tone44k_stereo.aiff"), "tone.aiff", 1, 16, wioStereo, 44100, 2205 * 4, 2205,
                    kExact, kHalfScale, kLossless}),
    [](const testing::TestParamInfo<DecodedKind>& info) { return std::string(info.param.name); });

// The samples of a 16-bit WAV file, through the WAV reader.
std::vector<std::int16_t> WavSamples(const std::string& path) {
  TMWaveFile wave;
  wave.SetFileName(path);
  wave.OpenRead();
  wave.Restart();
  std::vector<std::int16_t> samples(static_cast<std::size_t>(wave.TotalFrames()) * std::size_t(wave.Channels()));
  wave.ReadBlock16(samples.data(), static_cast<int>(samples.size()) - 1, wave.Channels() == wioStereo);
  return samples;
}

class SoxWithoutDither : public testing::TestWithParam<const char*> {};

// Converted at their own rate and channels, wider and floating-point
// samples come out as `sox -D in.wav -b 16 out.wav` writes them, sample for
// sample; both files clip.
TEST_P(SoxWithoutDither, GivesTheSameSixteenBitSamples) {
  const std::string name = GetParam();
  const std::string dir = std::string(RUVOWF_TEST_DATA) + "/";
  const std::vector<std::int16_t> expected = WavSamples(dir + name + ".sox16.wav");
  TMacmMP3In in;
  in.SetFileName(dir + name + ".wav");
  in.SetOutSamplesPerSec(static_cast<std::uint32_t>(in.SourceSamplesPerSec()));
  in.SetOutChannels(in.SourceChannels());
  ASSERT_TRUE(in.Restart());
  const auto samples = ReadAllSamples(in);
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_EQ(samples, expected);
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
}

INSTANTIATE_TEST_SUITE_P(Files, SoxWithoutDither, testing::Values("sine24_48k_mono", "float_overs_stereo"));

TEST(DecodedFiles, ASixteenBitWavWithAJunkChunkFirstStaysWithTheWavPath) {
  TMacmMP3In in;
  in.SetFileName(std::string(RUVOWF_TEST_DATA) + "/junk_first.wav");
  EXPECT_EQ(in.SourceFormatTag(), 1);
  EXPECT_EQ(in.SourceBitsPerSample(), 16);
  EXPECT_EQ(in.SourceSamplesPerSec(), 44100);
  EXPECT_EQ(in.Kind(), TMacmMP3In::SourceKind::Wave);
  EXPECT_EQ(in.DataLength(), 2205 * 2);
}

struct Refused {
  const char* name;
  std::string bytes;
  const char* file;
  const char* text;  // after the path; null for the library's own text
};

class RefusedFiles : public testing::TestWithParam<Refused> {};

// A WAV file that neither path serves keeps the WAV path's error; a file
// of another container says why the library did not take it.
TEST_P(RefusedFiles, RaiseTheReadErrorWithTheReason) {
  TempFolder folder;
  const std::string path = folder.Write(GetParam().file, GetParam().bytes);
  TMacmMP3In in;
  in.SetFileName(path);
  try {
    in.SourceFormatTag();
    FAIL() << "no error";
  } catch (const EReadError& e) {
    const std::string message = e.what();
    if (GetParam().text) {
      EXPECT_EQ(message, path + GetParam().text);
    } else {
      // Whatever the library says, it says it: this is no MP3 search's error.
      EXPECT_EQ(message.rfind(path + " ", 0), 0u);
      EXPECT_GT(message.size(), path.size() + 1);
      EXPECT_EQ(message.find("notMP3"), std::string::npos);
    }
  }
  EXPECT_THROW(in.Restart(), EReadError);  // it reads the header anew
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFiles,
    testing::Values(Refused{"ThreeChannelWav", Wide(3, 44100, 24, 10), "three.wav", " "},
                    Refused{"ThreeChannelWavUnderAnotherName", Wide(3, 44100, 16, 10), "three.dat", " "},
                    Refused{"UnknownCodingInAWav",
                            Riff(Fmt(1, 44100, 4, 0x1234) + Chunk("data", std::string(100, '\x11'))), "c.wav", " "},
                    Refused{"WavOfARateBeyondTheRange", Wide(1, 1000000, 24, 10), "fast.wav", " "},
                    Refused{"ThreeChannelRf64", Rf64(Fmt(3, 44100, 24), IntegerSamples(Sine(10, 3, 44100), 24), 9),
                            "three.rf64", " 3 channels not supported (1 or 2)"},
                    // A size the library would trust and loop on for minutes.
                    Refused{"Rf64WithAListBeyondTheEnd",
                            "RF64" + Le32(0xFFFFFFFF) + "WAVE" + "LIST" + Le32(0x7B464646) + std::string(60, '\xff'),
                            "x.rf64", " chunk sizes that do not fit the file"},
                    Refused{"DamagedFlacHeader", "fLaC" + std::string(300, '\x55'), "bad.flac", nullptr},
                    Refused{"DamagedOggUnderAnotherName", "OggS" + std::string(300, '\x55'), "bad.dat", nullptr}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(DecodedFiles, DamagedDataEndsTheSoundAndIsReportedOnce) {
  std::string flac = Fixture("tone44k_stereo.flac");
  flac.replace(3000, 3000, std::string(3000, '\x55'));  // several frames lost
  flac += std::string(256 * 1024, '\0');
  TempFolder folder;
  const std::string path = folder.Write("damaged.flac", flac);
  TMacmMP3In in;
  std::vector<std::string> reports;
  in.Mp3.OnReport = [&](const std::string& caption, const std::string& text) {
    reports.push_back(caption + "|" + text);
  };
  in.SetFileName(path);
  ASSERT_TRUE(in.Restart());
  const auto samples = ReadAllSamples(in);
  EXPECT_LT(samples.size(), 2u * 22050);
  EXPECT_TRUE(in.ConversionFailed());
  EXPECT_TRUE(in.EndOfData());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Decoding|" + path + " is damaged: ", 0), 0u) << reports[0];
}

struct ShortFile {
  const char* name;
  std::string bytes;
  const char* file;
  std::int64_t announced;  // frames; -1 for a length that could not be read; 0 when none end early
  std::uint64_t missingBytes;
  double missingSeconds;
};

class ShortFiles : public testing::TestWithParam<ShortFile> {};

// Read to their end, files cut short or damaged where the decoder does not
// notice tell what they announced and how much of it came: fewer frames,
// or, for a WAV file, the data beyond the file's end.
TEST_P(ShortFiles, TellWhatTheyAnnouncedBeyondWhatCame) {
  const ShortFile& c = GetParam();
  TempFolder folder;
  TMacmMP3In in;
  in.SetFileName(folder.Write(c.file, c.bytes));
  in.SetOutSamplesPerSec(static_cast<std::uint32_t>(in.SourceSamplesPerSec()));
  ASSERT_TRUE(in.Restart());
  EXPECT_FALSE(in.EndedBeforeAnnounced()) << "nothing is known before the end";
  const std::int64_t frames = static_cast<std::int64_t>(ReadAllSamples(in).size() / 2);
  EXPECT_FALSE(in.ConversionFailed());
  const std::optional<EarlyEnd>& end = in.EndedBeforeAnnounced();
  ASSERT_EQ(end.has_value(), c.announced != 0);
  if (end) {
    EXPECT_EQ(end->FramesAnnounced, c.announced);
    EXPECT_EQ(end->FramesRead, frames);
    EXPECT_EQ(end->SamplesPerSec, std::uint32_t(in.SourceSamplesPerSec()));
  }
  ASSERT_EQ(in.DataBeyondEnd().has_value(), c.missingBytes > 0);
  if (c.missingBytes > 0) {
    EXPECT_EQ(in.DataBeyondEnd()->Bytes, c.missingBytes);
    EXPECT_DOUBLE_EQ(in.DataBeyondEnd()->Seconds, c.missingSeconds);
  }
  ASSERT_TRUE(in.Restart());
  EXPECT_FALSE(in.EndedBeforeAnnounced()) << "a rewind starts the count again";
}

std::string CutAt(std::string bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShortFiles,
    testing::Values(
        ShortFile{"FlacCutShort", damagedfixtures::CutShort("tone44k_stereo.flac"), "cut.flac", 22050, 0, 0},
        // Its sound chunk announces 2205 frames; the library counts those there.
        ShortFile{"AiffCutShort", damagedfixtures::CutShort("tone44k_stereo.aiff"), "cut.aiff", 2205, 0, 0},
        ShortFile{"OggWithItsEndDamaged", damagedfixtures::OggWithItsEndDamaged(), "end.ogg", -1, 0, 0},
        ShortFile{"TwentyFourBitWavCutShort", CutAt(Wide(2, 44100, 24, 4410), 44 + 6 * 2205), "cut24.wav", 0, 6 * 2205,
                  0.05},
        ShortFile{"Rf64CutShort",
                  CutAt(Rf64(Fmt(2, 44100, 24), IntegerSamples(Sine(4410, 2, 44100), 24), 6), 80 + 6 * 2205),
                  "cut.rf64", 0, 6 * 2205, 0.05}),
    [](const testing::TestParamInfo<ShortFile>& info) { return std::string(info.param.name); });

TEST(DecodedFiles, RestartReadsTheSameSamplesAgain) {
  TempFolder folder;
  TMacmMP3In in;
  in.SetFileName(folder.Write("tone.ogg", Fixture("tone44k_stereo.ogg")));
  ASSERT_TRUE(in.Restart());
  const auto first = ReadAllSamples(in);
  ASSERT_TRUE(in.Restart());
  EXPECT_EQ(in.DataPosition(), 0);
  EXPECT_EQ(ReadAllSamples(in), first);
}

}  // namespace
