// What the late stage leaves for the picture of what is heard: the frames
// at the heard place, as shaped and as they came in, nothing of a stop's
// fade or of the silence after the end; and the spectrum made of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "HeardSpectrum.h"
#include "LiveStage.h"

namespace {

using Samples = std::vector<std::int16_t>;

// Stereo, the two channels apart, so a mix that drops one shows.
Samples Tone(int frames, double hz = 1000, double amplitude = 12000) {
  Samples s(std::size_t(2 * frames));
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / 44100);
    s[std::size_t(2 * i)] = std::int16_t(v);
    s[std::size_t(2 * i + 1)] = std::int16_t(v / 2);
  }
  return s;
}

float Mixed(const Samples& s, int frame) {
  return (float(s[std::size_t(2 * frame)]) + float(s[std::size_t(2 * frame + 1)])) * (1.0f / 65536);
}

EnhanceFilter StartFilter() {
  EnhanceFilter filter;
  filter.SetParameters(1.0, 1.0, 0.9, 0.5);
  filter.Reset();
  return filter;
}

struct Newest {
  std::vector<float> Heard, Incoming;
  std::int64_t EndFrame;
};

Newest NewestOf(const HeardTap& tap, int frames) {
  Newest n{std::vector<float>(std::size_t(frames)), std::vector<float>(std::size_t(frames)), 0};
  n.EndFrame = tap.Newest(n.Heard.data(), n.Incoming.data(), frames);
  return n;
}

class HeardTapTest : public testing::Test {
 protected:
  void SetUp() override {
    stage.Tap().SetEnabled(true);
    stage.Start(StartFilter(), 2, false, kFrom);
  }
  // Shapes `frames` frames of `source` from `offset` of a block whose
  // source part is `sourceFrames` long; returns them as shaped.
  Samples Shape(const Samples& source, int offset, int frames, int sourceFrames) {
    Samples piece(source.begin() + 2 * offset, source.begin() + 2 * (offset + frames));
    stage.Shape(piece.data(), frames, {kFrom, sourceFrames, 0}, offset);
    return piece;
  }

  static constexpr std::int64_t kFrom = 441000;
  LiveStage stage;
};

TEST_F(HeardTapTest, GivesTheNewestFramesAtTheHeardPlaceAsShapedAndAsTheyCameIn) {
  const Samples source = Tone(3000);
  Samples shaped;
  for (const auto& [offset, frames] : {std::pair{0, 1000}, {1000, 37}, {1037, 1963}}) {
    const Samples piece = Shape(source, offset, frames, 3000);
    shaped.insert(shaped.end(), piece.begin(), piece.end());
  }
  ASSERT_NE(shaped, source) << "the filter changes the sound";
  const Newest n = NewestOf(stage.Tap(), 2048);
  EXPECT_EQ(n.EndFrame, stage.HeardFrame());
  EXPECT_EQ(n.EndFrame, kFrom + 3000);
  for (int i = 0; i < 2048; ++i) {
    ASSERT_FLOAT_EQ(n.Heard[std::size_t(i)], Mixed(shaped, 3000 - 2048 + i)) << "frame " << i;
    ASSERT_FLOAT_EQ(n.Incoming[std::size_t(i)], Mixed(source, 3000 - 2048 + i)) << "frame " << i;
  }
}

TEST_F(HeardTapTest, FramesNotYetHeardReadAsSilenceBeforeTheFirst) {
  const Samples source = Tone(100);
  const Samples shaped = Shape(source, 0, 100, 100);
  const Newest n = NewestOf(stage.Tap(), 300);
  EXPECT_TRUE(std::all_of(n.Heard.begin(), n.Heard.begin() + 200, [](float v) { return v == 0; }));
  EXPECT_FLOAT_EQ(n.Heard[299], Mixed(shaped, 99));
  EXPECT_FLOAT_EQ(n.Incoming[200], Mixed(source, 0));
}

TEST_F(HeardTapTest, TakesNothingAfterTheSourcesEndNorOfAStopNorWhileDisabled) {
  const Samples source = Tone(4000);
  Shape(source, 0, 1000, 1500);
  // The block's source part ends within this piece; the rest is silence.
  Shape(source, 1000, 1000, 1500);
  EXPECT_EQ(stage.Tap().Written(), 1500u);
  EXPECT_EQ(NewestOf(stage.Tap(), 16).EndFrame, kFrom + 1500);

  stage.Tap().SetEnabled(false);
  Shape(source, 2000, 500, 4000);
  EXPECT_EQ(stage.Tap().Written(), 1500u);

  stage.Tap().SetEnabled(true);
  stage.RequestStop();
  Shape(source, 2500, 1500, 4000);
  EXPECT_EQ(stage.Tap().Written(), 1500u) << "the stop's fade-out is not what was listened to";
}

TEST_F(HeardTapTest, AFreshStartForgetsWhatWasHeardBefore) {
  Shape(Tone(1000), 0, 1000, 1000);
  stage.Start(StartFilter(), 2, false, 0);
  EXPECT_EQ(stage.Tap().Written(), 0u);
  const Newest n = NewestOf(stage.Tap(), 512);
  EXPECT_TRUE(std::all_of(n.Heard.begin(), n.Heard.end(), [](float v) { return v == 0; }));
}

TEST_F(HeardTapTest, TheSpectrumShowsTheToneAsHeardAndAsItCameInAndKeepsItsPicture) {
  constexpr int kBands = 90;
  HeardSpectrum spectrum(stage.Tap(), kBands, 44100);
  EXPECT_FALSE(spectrum.Refresh()) << "nothing heard yet";
  EXPECT_FALSE(spectrum.HasPicture());

  const Samples source = Tone(HeardSpectrum::kFrames, 1000, 16384);
  Shape(source, 0, HeardSpectrum::kFrames, HeardSpectrum::kFrames);
  ASSERT_TRUE(spectrum.Refresh());
  const int band = SpectrumAnalyzer::BandOf(1000, kBands);
  const auto loudest = [](const std::vector<float>& bands) { return std::max_element(bands.begin(), bands.end()); };
  EXPECT_EQ(loudest(spectrum.Incoming()) - spectrum.Incoming().begin(), band);
  EXPECT_EQ(loudest(spectrum.Heard()) - spectrum.Heard().begin(), band);
  // Mixed at half weight, 16384 and 8192 make 0.375 of full scale.
  EXPECT_NEAR(*loudest(spectrum.Incoming()), 20 * std::log10(0.375), 1.5);
  EXPECT_EQ(spectrum.EndFrame(), kFrom + HeardSpectrum::kFrames);

  const std::vector<float> before = spectrum.Heard();
  EXPECT_FALSE(spectrum.Refresh()) << "nothing new heard";
  EXPECT_EQ(spectrum.Heard(), before);
  spectrum.Forget();
  EXPECT_FALSE(spectrum.HasPicture());
}

}  // namespace
