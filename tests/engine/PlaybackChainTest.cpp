// What playback hears, block by block: the engine's chain of reading ahead
// and the late stage's fade, filter and fair gain, without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineFixture.h"
#include "FairComparison.h"
#include "PlaybackChain.h"

namespace {

using namespace wavefixtures;
using Samples = std::vector<std::int16_t>;

constexpr int kBlock = 1000;  // frames a block

class PlaybackChainTest : public EngineFixture {
 protected:
  // Full level with the filter off: the filter passes the sound through.
  void PassThrough() {
    level.SetPosition(0);
    control.FilterOff = true;
    control.ApplySliders();
    control.ResetFilter();
  }

  void Open(const Samples& stereo) {
    ASSERT_EQ(engine.Open(folder.Write("in.wav", Wav(2, stereo))).Status, Engine::Opened::Ready);
  }

  // The next block as heard: read, then shaped whole by the late stage.
  Samples Next(int frames) {
    Samples block(static_cast<std::size_t>(2 * frames), 7777);  // whatever the device held
    last = chain.Next(block.data(), frames, 2);
    if (last.Result.IsDone()) chain.Late().Shape(block.data(), frames, last.Tag, 0);
    return block;
  }

  PlaybackChain chain{engine};
  PlaybackChain::Block last{0, TaskResult::Done(), {}};
};

Samples Slice(const Samples& samples, int firstFrame, int frames) {
  return {samples.begin() + 2 * firstFrame, samples.begin() + 2 * (firstFrame + frames)};
}

// Frame i of the block times i / frames, truncated toward zero, or times
// (frames - i) / frames for a fade-out.
Samples Faded(Samples samples, bool in) {
  const int frames = static_cast<int>(samples.size() / 2);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      std::int16_t& s = samples[static_cast<std::size_t>(2 * i + c)];
      s = static_cast<std::int16_t>(std::int32_t{s} * (in ? i : frames - i) / frames);
    }
  }
  return samples;
}

TEST_F(PlaybackChainTest, AStartFadesInItsFirstBlockAndThenPlaysTheSource) {
  PassThrough();
  const Samples source = Ramp(2 * (2 * kBlock + 300), 5, 9);
  Open(source);
  chain.Start(control, 2, false);
  EXPECT_EQ(Next(kBlock), Faded(Slice(source, 0, kBlock), true));
  EXPECT_EQ(last.Frames, kBlock);
  EXPECT_EQ(Next(kBlock), Slice(source, kBlock, kBlock));
  // The last block is short: the frames there are, then silence.
  Samples expected = Slice(source, 2 * kBlock, 300);
  expected.resize(2 * kBlock, 0);
  EXPECT_EQ(Next(kBlock), expected);
  EXPECT_EQ(last.Frames, 300);
  EXPECT_EQ(Next(kBlock), Samples(2 * kBlock, 0));
  EXPECT_EQ(last.Frames, 0);
  EXPECT_TRUE(last.Result.IsDone());
}

TEST_F(PlaybackChainTest, BlocksSayWhereTheyStartAndTheStopsFadeSaysWhereToResume) {
  PassThrough();
  const Samples source = Ramp(2 * 4 * kBlock, 100, 3);
  Open(source);
  chain.Start(control, 2, false);
  Next(kBlock);
  EXPECT_EQ(last.Tag.SourceFrame, 0);
  EXPECT_EQ(last.Tag.FadeInFrames, kBlock);
  Samples block(2 * kBlock);
  last = chain.Next(block.data(), kBlock, 2);
  EXPECT_EQ(last.Tag.SourceFrame, kBlock);
  EXPECT_EQ(last.Tag.FadeInFrames, 0);
  chain.Late().Shape(block.data(), 300, last.Tag, 0);
  chain.Late().RequestStop();
  chain.Late().Shape(block.data() + 600, kBlock - 300, last.Tag, 300);
  EXPECT_TRUE(chain.Late().Silent());
  EXPECT_EQ(chain.Late().StopFrame(), kBlock + 300);
}

TEST_F(PlaybackChainTest, ASliderMovedAfterTheBlockWasReadIsHeardInIt) {
  const Samples source = Ramp(2 * 2 * kBlock, -9000, 37);
  Open(source);
  control.ResetFilter();
  chain.Start(control, 2, false);
  Next(kBlock);
  Samples block(2 * kBlock);
  last = chain.Next(block.data(), kBlock, 2);
  EnhanceFilter before = control.Filter;
  level.SetPosition(83);
  control.ApplySliders();
  ASSERT_FALSE(control.Filter.Targets == before.Targets);
  chain.Publish();
  chain.Late().Shape(block.data(), kBlock, last.Tag, 0);
  // What a filter given the new targets before this block makes of it.
  Samples expected(2 * kBlock, 0);
  EnhanceFilter reference = before;
  reference.Reset();
  Samples first = Faded(Slice(source, 0, kBlock), true);
  reference.Process(first.data(), kBlock, 2);
  reference.Targets = control.Filter.Targets;
  expected = Slice(source, kBlock, kBlock);
  reference.Process(expected.data(), kBlock, 2);
  EXPECT_EQ(block, expected);
}

// Heard after the first block, the filter's samples are the ones the
// conversion's filter makes from the same sound.
TEST_F(PlaybackChainTest, TheFilterIsTheOneTheConversionRuns) {
  control.ResetFilter();
  const Samples source = Ramp(2 * 3 * kBlock, -9000, 37);
  Open(source);
  chain.Start(control, 2, false);
  EnhanceFilter reference = control.Filter;
  Samples expected = Faded(Slice(source, 0, kBlock), true);
  const Samples second = Slice(source, kBlock, 2 * kBlock);
  expected.insert(expected.end(), second.begin(), second.end());
  reference.Process(expected.data(), 3 * kBlock, 2);
  Samples heard = Next(kBlock);
  for (int b = 1; b < 3; ++b) {
    const Samples block = Next(kBlock);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_EQ(heard, expected);
}

TEST_F(PlaybackChainTest, ABlockInTheOtherLayoutFailsAndClosesTheSource) {
  Open(Ramp(2 * kBlock));
  chain.Start(control, 2, false);
  Samples mono(kBlock);
  last = chain.Next(mono.data(), kBlock, 1);
  ASSERT_TRUE(last.Result.IsFailed());
  EXPECT_NE(last.Result.Reason().Step.find("no longer matches"), std::string::npos);
  EXPECT_FALSE(engine.HasSource());
}

// A tone made four times as loud by "the filter" while it is on: with it
// off, the fair comparison plays the plain tone four times as loud.
TEST(FairComparison, BringsThePlainSoundToTheFilteredLoudness) {
  FairComparison fair(2);
  Samples tone(2 * 4410);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<std::int16_t>(std::lround(2000 * std::sin(2 * M_PI * 440 * double(i / 2) / 44100)));
  }
  for (int block = 0; block < 40; ++block) {
    Samples loud = tone;
    for (std::int16_t& s : loud) s = static_cast<std::int16_t>(4 * s);
    fair.BeforeFilter(tone.data(), 4410);
    fair.AfterFilter(loud.data(), 4410, true, 1.0);
  }
  Samples plain = tone;
  fair.BeforeFilter(plain.data(), 4410);
  fair.AfterFilter(plain.data(), 4410, false, 1.0);
  for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(plain[i], 4 * tone[i], 40) << i;
}

TEST(FairComparison, LeavesThePlainSoundAloneUntilItHasHeardTheFilter) {
  FairComparison fair(1);
  Samples plain(4410, 1234);
  fair.BeforeFilter(plain.data(), 4410);
  fair.AfterFilter(plain.data(), 4410, false, 1.0);
  EXPECT_EQ(plain, Samples(4410, 1234));
}

}  // namespace
