// Headers that claim what no file holds: both readers must stay within
// bounded memory, refuse what they cannot serve, and follow the bytes the
// file really has.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FileErrors.h"
#include "TMWaveFile.h"
#include "TMacmMP3In.h"
#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

struct RefusedRate {
  const char* name;
  std::string bytes;
  const char* text;  // follows the file's name
};

class RefusedRates : public testing::TestWithParam<RefusedRate> {};

// Buffers are sized from the rate, so a rate beyond any recorder's is
// refused with the header, like a depth no reader serves.
TEST_P(RefusedRates, AreRefusedByTheConvertingInputBeforeAnythingIsSized) {
  TempFolder folder;
  const std::string path = folder.Write("in.wav", GetParam().bytes);
  TMacmMP3In input;
  input.SetFileName(path);
  try {
    input.SourceFormatTag();
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()), path + GetParam().text);
  }
  EXPECT_THROW(input.Restart(), EReadError);
}

INSTANTIATE_TEST_SUITE_P(Headers, RefusedRates,
                         testing::Values(RefusedRate{"HugeRate", HugeRateWav(),
                                                     " sample rate 1000000000 Hz not supported (1 to 768000 Hz)"},
                                         RefusedRate{"ExtensibleHugeRate", ExtensibleHugeRateWav(),
                                                     " sample rate 4294967295 Hz not supported (1 to 768000 Hz)"},
                                         RefusedRate{"JustAboveTheHighestRate", Riff(Fmt(1, 768001) + Data(Ramp(100))),
                                                     " sample rate 768001 Hz not supported (1 to 768000 Hz)"},
                                         RefusedRate{"RateZero", Riff(Fmt(1, 0) + Data(Ramp(100))),
                                                     " sample rate 0 Hz not supported (1 to 768000 Hz)"}),
                         [](const testing::TestParamInfo<RefusedRate>& info) { return info.param.name; });

// A byte rate beyond 16-bit stereo at the highest rate, where nothing checks
// it against the rest, is refused by the WAV path before anything is sized
// from it. libsndfile sizes nothing from it and reads the file for what its
// other fields say.
TEST(HostileFiles, AByteRateNothingElseAgreesWithIsLeftToTheLibrary) {
  std::string wav = ExtensibleHugeRateWav();
  wav.replace(24, 4, Le32(22050));
  TempFolder folder;
  TMacmMP3In input;
  input.SetFileName(folder.Write("in.wav", wav));
  EXPECT_EQ(input.SourceSamplesPerSec(), 22050);
  EXPECT_EQ(input.Kind(), TMacmMP3In::SourceKind::Decoded);
  ASSERT_TRUE(input.Restart());
  std::vector<std::int16_t> block(4096);
  int frames = 0;
  for (int n; (n = input.ReadSamples(block.data(), 4095)) > 0;) frames += n;
  EXPECT_NEAR(frames, 200, 2);  // 100 frames at 22050 Hz
}

TEST(HostileFiles, TheHighestRateIsStillConverted) {
  TempFolder folder;
  TMacmMP3In input;
  input.SetFileName(folder.Write("in.wav", Riff(Fmt(1, 768000) + Data(Ramp(7680)))));
  EXPECT_EQ(input.SourceSamplesPerSec(), 768000);
  ASSERT_TRUE(input.Restart());
  std::vector<std::int16_t> block(4096);
  int frames = 0;
  for (int n; (n = input.ReadSamples(block.data(), 4095)) > 0;) frames += n;
  EXPECT_NEAR(frames, 441, 2);  // 10 ms
}

struct ShortData {
  const char* name;
  std::string bytes;
  std::int32_t frames;         // what the file holds
  std::uint64_t missingBytes;  // what its data chunk announces beyond the end
  double missingSeconds;
};

// What a reader tells of the data announced beyond the file's end.
void ExpectMissing(const std::optional<MissingData>& missing, const ShortData& c) {
  ASSERT_EQ(missing.has_value(), c.missingBytes > 0);
  if (!missing) return;
  EXPECT_EQ(missing->Bytes, c.missingBytes);
  EXPECT_DOUBLE_EQ(missing->Seconds, c.missingSeconds);
}

class DataBeyondTheEnd : public testing::TestWithParam<ShortData> {};

// The size a header claims is read as the bytes there are: the count, the
// length, the progress and the end of the data follow the real file.
TEST_P(DataBeyondTheEnd, TheWavReaderCountsTheFramesThere) {
  TempFolder folder;
  TMWaveFile wave;
  wave.SetFileName(folder.Write("in.wav", GetParam().bytes));
  wave.OpenRead();
  const int channels = wave.Channels();
  EXPECT_EQ(wave.TotalFrames(), GetParam().frames);
  EXPECT_EQ(wave.DataLength(), GetParam().frames);
  std::vector<std::int16_t> block(4096);
  std::int64_t frames = 0;
  int progressBeforeTheEnd = 0;
  while (!wave.EndOfData()) {
    progressBeforeTheEnd = wave.Progress();
    frames += wave.ReadSamples(block.data(), 4095);
  }
  EXPECT_EQ(frames, GetParam().frames);
  EXPECT_LT(progressBeforeTheEnd, 100);
  EXPECT_EQ(wave.Progress(), 100);
  EXPECT_EQ(wave.ReadSamples(block.data(), 4095), 0);
  EXPECT_EQ(channels, GetParam().frames == 4410 ? 2 : 1);
  ExpectMissing(wave.DataBeyondEnd(), GetParam());
}

TEST_P(DataBeyondTheEnd, TheConvertingInputMeasuresTheBytesThere) {
  TempFolder folder;
  TMacmMP3In input;
  input.SetFileName(folder.Write("in.wav", GetParam().bytes));
  const std::int64_t frameBytes = 2 * input.SourceChannels();
  EXPECT_EQ(input.DataLength(), GetParam().frames * frameBytes);
  ASSERT_TRUE(input.Restart());
  std::vector<std::int16_t> block(4096);
  std::int64_t frames = 0;
  for (int n; (n = input.ReadSamples(block.data(), 4095)) > 0;) frames += n;
  EXPECT_EQ(frames, GetParam().frames);
  EXPECT_TRUE(input.EndOfData());
  EXPECT_EQ(input.Progress(), 100);
  ExpectMissing(input.DataBeyondEnd(), GetParam());
  EXPECT_FALSE(input.EndedBeforeAnnounced()) << "a WAV file that is read to the end of its bytes";
}

INSTANTIATE_TEST_SUITE_P(Files, DataBeyondTheEnd,
                         testing::Values(ShortData{"StreamingSizes", StreamingSizesWav(), 4410, 0, 0},
                                         ShortData{"DataBeyondTheEnd", DataBeyondTheEndWav(), 22050, 44100, 0.5}),
                         [](const testing::TestParamInfo<ShortData>& info) { return info.param.name; });

}  // namespace
