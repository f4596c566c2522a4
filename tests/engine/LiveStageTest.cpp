// The late part of playback, shaped piece by piece on the device's thread:
// pieces of any size make what whole blocks make, a setting is heard from
// the next piece on, a stop fades out at once and says where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "LiveStage.h"

namespace {

using Samples = std::vector<std::int16_t>;

constexpr int kBlock = 4410;

// A tone loud enough to move the filter's gains, stereo.
Samples Tone(int frames, double amplitude = 12000) {
  Samples s(static_cast<std::size_t>(2 * frames));
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(i * 0.031) + amplitude / 3 * std::sin(i * 0.0021);
    s[static_cast<std::size_t>(2 * i)] = static_cast<std::int16_t>(v);
    // Inverted and half as loud, so channels swapped or treated alike would show.
    s[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::int16_t>(-v / 2);
  }
  return s;
}

EnhanceFilter StartFilter(double amount = 0.7, double level = 0.8) {
  EnhanceFilter filter;
  filter.SetParameters(1.0, 1.0, amount, level);
  filter.Reset();
  return filter;
}

// What a whole block gives: the fade-in over the block, then the filter.
Samples WholeBlock(Samples block, EnhanceFilter& filter, bool fadeIn) {
  const int frames = static_cast<int>(block.size() / 2);
  for (int i = 0; fadeIn && i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      std::int16_t& s = block[static_cast<std::size_t>(2 * i + c)];
      // The ramp runs over the whole block: frame 0 is silent, frame 2205 of 4410 at half, the
      // last just under full.
      s = static_cast<std::int16_t>(std::int32_t{s} * i / frames);
    }
  }
  // The filter comes after the fade-in, so its gains follow the faded sound. It is the caller's
  // own filter, whose state carries over to the next block.
  filter.Process(block.data(), frames, 2);
  return block;
}

// Shapes `block` in pieces of the given sizes, over and over.
Samples InPieces(LiveStage& stage, Samples block, const BlockTag& tag, const std::vector<int>& sizes) {
  const int frames = static_cast<int>(block.size() / 2);
  for (int offset = 0, k = 0; offset < frames; ++k) {
    // The sizes repeat and the last piece is cut to fit: with 4409 and 2, a block of 4410 splits
    // into 4409 and 1.
    const int piece = std::min(sizes[static_cast<std::size_t>(k) % sizes.size()], frames - offset);
    stage.Shape(block.data() + 2 * offset, piece, tag, offset);
    offset += piece;
  }
  return block;
}

TEST(LiveStageTest, PiecesOfAnySizeMakeWhatWholeBlocksMake) {
  const Samples source = Tone(3 * kBlock);
  for (const std::vector<int>& sizes : {std::vector<int>{kBlock}, {512}, {1, 37, 441, 1000}, {4409, 2}}) {
    LiveStage stage;
    stage.Start(StartFilter(), 2, false);
    EnhanceFilter reference = StartFilter();
    for (int b = 0; b < 3; ++b) {
      const Samples block(source.begin() + 2 * b * kBlock, source.begin() + 2 * (b + 1) * kBlock);
      // First frame of the block, frames of source in it, length of the fade-in. Only the first
      // block fades in, and its ramp must go by the offset in the block, not start again with each
      // piece.
      const BlockTag tag{b * kBlock, kBlock, b == 0 ? kBlock : 0};
      EXPECT_EQ(InPieces(stage, block, tag, sizes), WholeBlock(block, reference, b == 0))
          << "block " << b << ", first piece " << sizes.front();
    }
    EXPECT_EQ(stage.HeardFrame(), 3 * kBlock);
  }
}

TEST(LiveStageTest, ASettingIsHeardFromTheNextPieceOn) {
  const Samples source = Tone(kBlock);
  LiveStage stage;
  stage.Start(StartFilter(), 2, false);
  EnhanceFilter reference = StartFilter();
  const BlockTag tag{0, kBlock, 0};
  Samples block = source;
  stage.Shape(block.data(), 441, tag, 0);
  // Only the filter's state matters here: it must have heard the same 441 frames as the stage, and
  // the shaped copy is dropped.
  reference.Process(Samples(source).data(), 441, 2);

  LiveSettings quieter;
  quieter.Targets = TargetsFor(1.0, 1.0, 0.0, 0.2);
  stage.Publish(quieter);
  stage.Shape(block.data() + 2 * 441, kBlock - 441, tag, 441);

  Samples expected(source.begin() + 2 * 441, source.end());
  // Only the targets change; a reset filter would lose the gains reached so far and differ from
  // the stage.
  reference.Targets = quieter.Targets;
  reference.Process(expected.data(), kBlock - 441, 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin() + 2 * 441));
  // Guards against an empty success: the same frames under the old setting must come out
  // different.
  EXPECT_NE(Samples(block.begin() + 2 * 441, block.end()), [&] {
    Samples unchanged(source);
    EnhanceFilter old = StartFilter();
    old.Process(unchanged.data(), kBlock, 2);
    return Samples(unchanged.begin() + 2 * 441, unchanged.end());
  }()) << "the new level is heard";
}

TEST(LiveStageTest, AStopFadesOutAtOnceThenIsSilentAndSaysWhereItBegan) {
  const Samples source = Tone(2 * kBlock);
  LiveStage stage;
  stage.Start(StartFilter(), 2, false);
  EnhanceFilter reference = StartFilter();
  const BlockTag first{88200, kBlock, 0};
  Samples block(source.begin(), source.begin() + 2 * kBlock);
  stage.Shape(block.data(), 1000, first, 0);
  reference.Process(Samples(source).data(), 1000, 2);
  stage.RequestStop();
  // A request alone changes nothing; the fade begins with the next piece shaped.
  EXPECT_FALSE(stage.Silent());
  // The fade crosses a piece's end.
  stage.Shape(block.data() + 2 * 1000, 100, first, 1000);
  EXPECT_FALSE(stage.Silent());
  stage.Shape(block.data() + 2 * 1100, kBlock - 1100, first, 1100);
  EXPECT_TRUE(stage.Silent());
  // The frame where the fade began, 89200, not the one where it ended.
  EXPECT_EQ(stage.StopFrame(), 88200 + 1000);

  Samples filtered(source.begin() + 2 * 1000, source.begin() + 2 * kBlock);
  reference.Process(filtered.data(), kBlock - 1000, 2);
  for (int i = 0; i < kBlock - 1000; ++i) {
    // The first frame after the request keeps its full level, and from kStopFadeFrames on nothing
    // is left. Unlike the fade-in, this fade is applied to the filter's output.
    const int kept = std::max(LiveStage::kStopFadeFrames - i, 0);
    for (int c = 0; c < 2; ++c) {
      const auto at = static_cast<std::size_t>(2 * i + c);
      ASSERT_EQ(block[2 * 1000 + at], std::int32_t{filtered[at]} * kept / LiveStage::kStopFadeFrames)
          << "frame " << i << " after the request";
    }
  }
  Samples next(source.begin() + 2 * kBlock, source.end());
  stage.Shape(next.data(), kBlock, {88200 + kBlock, kBlock, 0}, 0);
  EXPECT_TRUE(std::all_of(next.begin(), next.end(), [](std::int16_t s) { return s == 0; }));
  EXPECT_EQ(stage.HeardFrame(), 88200 + 1000) << "nothing after the stop counts as heard";
}

TEST(LiveStageTest, AStopPastTheSourcesEndResumesAtTheEnd) {
  LiveStage stage;
  stage.Start(StartFilter(), 2, false);
  Samples block = Tone(kBlock);
  // Only 3000 of the block's frames are source, so this piece already runs 1000 frames past the
  // end.
  stage.Shape(block.data(), 4000, {1000, 3000, 0}, 0);
  stage.RequestStop();
  stage.Shape(block.data() + 2 * 4000, 410, {1000, 3000, 0}, 4000);
  EXPECT_TRUE(stage.Silent());
  // Counted by the offset alone the stop would lie at 5000, beyond the source; it is held to its
  // end, 4000.
  EXPECT_EQ(stage.StopFrame(), 1000 + 3000);
}

TEST(LiveStageTest, ClipsAreCountedWithTheFrameOfTheLast) {
  LiveStage stage;
  stage.Start(StartFilter(1.0, 1.0), 2, false);
  Samples quiet = Tone(kBlock, 100);
  stage.Shape(quiet.data(), kBlock, {0, kBlock, 0}, 0);
  EXPECT_EQ(stage.Clips(), 0u);
  Samples loud = Tone(kBlock, 32000);
  stage.Shape(loud.data(), 441, {kBlock, kBlock, 0}, 0);
  stage.Shape(loud.data() + 2 * 441, 441, {kBlock, kBlock, 0}, 441);
  // One for each piece that clips, however many samples do, and the frame kept is the one where
  // that piece begins: 4410 + 441 = 4851.
  EXPECT_EQ(stage.Clips(), 2u);
  EXPECT_EQ(stage.LastClipFrame(), kBlock + 441);
  stage.Start(StartFilter(), 2, false);
  EXPECT_EQ(stage.Clips(), 0u) << "a start begins the count again";
}

TEST(LatestValueTest, TheReaderGetsWholeValuesAndEndsWithTheNewest) {
  // B is written as minus A, so a value mixed from two writes gives itself away.
  struct Pair {
    int A = 0;
    int B = 0;
  };
  LatestValue<Pair> value;
  constexpr int kWrites = 200000;
  std::thread writer([&] {
    for (int i = 1; i <= kWrites; ++i) value.Write({i, -i});
  });
  Pair seen;
  int last = 0;
  // Kept as flags and checked after the join: a fatal assertion in the loop would return with the
  // thread still joinable, which ends the program.
  bool torn = false;
  bool backwards = false;
  // Values in between may be missed, but the loop ends only once the last one written, 200000, has
  // been taken.
  while (last < kWrites) {
    if (!value.Take(seen)) continue;
    torn = torn || seen.A != -seen.B;
    backwards = backwards || seen.A < last;
    last = seen.A;
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(backwards);
  EXPECT_FALSE(value.Take(seen)) << "nothing new after the last take";
}

}  // namespace
