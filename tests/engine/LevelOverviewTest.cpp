#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "LevelOverview.h"
#include "WaveFixtures.h"

namespace {

using wavefixtures::TempFolder;

// One second of a 441 Hz sine at `amplitude` of full scale (0: silence), in
// `channels` interleaved: 100 samples a period, so its RMS is exact.
std::vector<std::int16_t> Second(double amplitude, int channels = 2) {
  std::vector<std::int16_t> samples;
  for (int frame = 0; frame < 44100; ++frame) {
    const double value = amplitude * 32767 * std::sin(2 * std::numbers::pi * frame / 100.0);
    for (int channel = 0; channel < channels; ++channel) samples.push_back(std::int16_t(std::lround(value)));
  }
  return samples;
}

std::vector<std::int16_t> Seconds(std::initializer_list<double> amplitudes) {
  std::vector<std::int16_t> all;
  for (const double amplitude : amplitudes) {
    const std::vector<std::int16_t> second = Second(amplitude);
    all.insert(all.end(), second.begin(), second.end());
  }
  return all;
}

constexpr double kSineRms = 0.70710678;

}  // namespace

// Each pair of columns is one second of the file: silent, loud, quiet, full.
TEST(LevelOverviewTest, ColumnsShowWhereTheLoudAndTheQuietPassagesAre) {
  TempFolder folder;
  const std::string path = folder.Write("sections.wav", wavefixtures::Wav(2, Seconds({0, 0.5, 0.01, 1})));
  LevelOverview overview(8);
  const std::atomic<bool> stop{false};
  ASSERT_TRUE(overview.Scan(path, stop).IsDone());
  const LevelOverview::Picture picture = overview.Take(8);
  EXPECT_TRUE(picture.Done);
  EXPECT_EQ(picture.Filled, 1.0);
  ASSERT_EQ(picture.Columns.size(), 8u);
  const double amplitudes[] = {0, 0.5, 0.01, 1};
  for (int column = 0; column < 8; ++column) {
    const double amplitude = amplitudes[column / 2];
    const LevelOverview::Level& level = picture.Columns[std::size_t(column)];
    EXPECT_NEAR(level.Peak, amplitude, 0.001) << column;
    EXPECT_NEAR(level.Rms, amplitude * kSineRms, 0.001) << column;
  }
}

// Decoded sources are pictured as they play, from the first frame to the
// last.
TEST(LevelOverviewTest, DecodedFormatsArePicturedWhole) {
  for (const char* name : {"tone44k_stereo.flac", "tone44k_stereo.ogg", "tone44k_stereo.mp3", "tone44k_stereo.aiff",
                           "tone8k_mono.mp3", "sine24_48k_mono.wav"}) {
    LevelOverview overview;
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(overview.Scan(std::string(RUVOWF_TEST_DATA) + "/" + name, stop).IsDone()) << name;
    const LevelOverview::Picture picture = overview.Take(16);
    EXPECT_TRUE(picture.Done) << name;
    // The encoders' silent lead-in aside, the tone is in every column.
    for (std::size_t column = 1; column + 1 < picture.Columns.size(); ++column) {
      EXPECT_GT(picture.Columns[column].Peak, 0.05) << name << " column " << column;
    }
  }
}

// A source far longer than its header said still fits the same columns:
// they fall together, and the picture stays true to where the sound was.
TEST(LevelOverviewTest, ASourceLongerThanAnnouncedFoldsItsColumnsTogether) {
  LevelOverview overview(8);
  overview.Begin(8 * 44100);  // 8 s: the 100 s that come fold the columns four times, to 16 s each
  const std::vector<std::int16_t> silence = Second(0);
  const std::vector<std::int16_t> loud = Second(0.5);
  for (int second = 0; second < 100; ++second) overview.Add((second < 80 ? silence : loud).data(), 44100, 2);
  overview.Finish();
  const LevelOverview::Picture picture = overview.Take(4);
  ASSERT_EQ(picture.Columns.size(), 4u);
  for (int column = 0; column < 4; ++column) {
    EXPECT_NEAR(picture.Columns[std::size_t(column)].Peak, column < 3 ? 0.0 : 0.5, 0.001) << column;
  }
}

// Until the pass is over, what it has read shows from the left and the rest
// stays empty.
TEST(LevelOverviewTest, ThePictureFillsInFromTheLeft) {
  LevelOverview overview;
  overview.Begin(4 * 44100);
  const std::uint32_t begun = overview.Version();
  const std::vector<std::int16_t> loud = Second(0.5);
  overview.Add(loud.data(), 44100, 2);
  EXPECT_GT(overview.Version(), begun);
  const LevelOverview::Picture picture = overview.Take(8);
  EXPECT_FALSE(picture.Done);
  EXPECT_DOUBLE_EQ(picture.Filled, 0.25);
  for (int column = 0; column < 8; ++column) {
    EXPECT_NEAR(picture.Columns[std::size_t(column)].Peak, column < 2 ? 0.5 : 0.0, 0.001) << column;
  }
}

TEST(LevelOverviewTest, FailuresAndStopsKeepWhatWasRead) {
  TempFolder folder;
  const std::atomic<bool> stop{true};
  const std::atomic<bool> go{false};
  const std::string good = folder.Write("good.wav", wavefixtures::Wav(2, Seconds({0.5, 0.5})));
  LevelOverview overview;
  EXPECT_TRUE(overview.Scan(good, stop).IsStopped());
  EXPECT_FALSE(overview.Take(8).Done);

  EXPECT_TRUE(overview.Scan(folder.Write("noise.wav", "not a sound file"), go).IsFailed());
  EXPECT_TRUE(overview.Scan(folder.Path("missing.wav"), go).IsFailed());

  // A FLAC file cut short: the part there is, and the pass ends.
  const std::string flac = wavefixtures::ReadAll(std::string(RUVOWF_TEST_DATA) + "/tone44k_stereo.flac");
  overview.Scan(folder.Write("cut.flac", flac.substr(0, flac.size() / 2)), go);
  const LevelOverview::Picture picture = overview.Take(8);
  EXPECT_GT(picture.Columns[0].Peak, 0.05);
}
