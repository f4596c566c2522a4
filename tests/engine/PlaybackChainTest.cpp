// What playback hears, block by block: the engine's chain of read, fade,
// filter and fair gain, without a device.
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

  Samples Next(int frames, bool stopping = false) {
    Samples block(static_cast<std::size_t>(2 * frames), 7777);  // whatever the device held
    last = chain.Next(block.data(), frames, 2, stopping);
    return block;
  }

  PlaybackChain chain{engine};
  PlaybackChain::Block last{0, false, TaskResult::Done()};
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

TEST_F(PlaybackChainTest, AStopFadesOutItsFirstBlockAndSilencesTheRest) {
  PassThrough();
  const Samples source = Ramp(2 * 4 * kBlock, 100, 3);
  Open(source);
  chain.Start(control, 2, false);
  Next(kBlock);
  chain.FadeOutPending = true;
  EXPECT_EQ(Next(kBlock, true), Faded(Slice(source, kBlock, kBlock), false));
  EXPECT_EQ(Next(kBlock, true), Samples(2 * kBlock, 0));
  EXPECT_EQ(last.Frames, kBlock) << "the source is still read, so the filter's state runs on";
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
  EXPECT_TRUE(control.Filter == reference);
}

TEST_F(PlaybackChainTest, ABlockInTheOtherLayoutFailsAndClosesTheSource) {
  Open(Ramp(2 * kBlock));
  chain.Start(control, 2, false);
  Samples mono(kBlock);
  last = chain.Next(mono.data(), kBlock, 1, false);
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
