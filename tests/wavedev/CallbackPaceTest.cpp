#include "CallbackPace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kPeriod = 100;
constexpr std::uint64_t kSlack = 250;

// The gaps between callbacks after the warm-up, in ticks; 0 after a gap is
// a burst. Which callbacks (counted from 0 after the warm-up) find the
// sound system dry.
struct PaceCase {
  std::string Name;
  std::vector<std::uint64_t> Gaps;
  std::vector<int> Starved;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.Name; }

class CallbackPaceTest : public testing::TestWithParam<PaceCase> {};

// Starts the pace with the warm-up callbacks on time; the next callback is
// one period after the last of them.
std::uint64_t WarmUp(CallbackPace& pace) {
  std::uint64_t now = 1000;
  for (int i = 0; i < CallbackPace::kWarmUpCallbacks; ++i, now += kPeriod) EXPECT_FALSE(pace.Starved(now));
  return now - kPeriod;
}

TEST_P(CallbackPaceTest, CountsTheCallbacksThatCameAfterTheSoundRanOut) {
  CallbackPace pace(kPeriod, kSlack);
  std::uint64_t now = WarmUp(pace);
  std::vector<int> starved;
  for (std::size_t i = 0; i < GetParam().Gaps.size(); ++i) {
    now += GetParam().Gaps[i];
    if (pace.Starved(now)) starved.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(starved, GetParam().Starved);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, CallbackPaceTest,
    testing::Values(
        PaceCase{"SteadyPace", std::vector<std::uint64_t>(50, kPeriod), {}},
        // The sound system asks for three callbacks' worth at a time.
        PaceCase{"Bursts", {0, 0, 300, 0, 0, 300, 0, 0, 300, 0, 0, 300}, {}},
        PaceCase{"LateByLessThanTheSlack", {350, 0, 0, 0, 100, 340, 0, 0, 100}, {}},
        PaceCase{"LateByMoreThanTheSlack", {100, 351, 100, 100}, {1}},
        // A burst makes up for a late callback before the next one.
        PaceCase{"CaughtUpBetweenTwoLateOnes", {300, 0, 0, 300, 0, 0, 300}, {}},
        // Each callback a fifth late: the sound runs out by the 13th.
        PaceCase{"SmallDelaysThatAddUp", std::vector<std::uint64_t>(20, 120), {12}},
        // After running dry the sound system fills its buffer anew; the
        // lag is counted again from there.
        PaceCase{"TwiceDry", {400, 100, 100, 400, 100}, {0, 3}}),
    [](const testing::TestParamInfo<PaceCase>& info) { return info.param.Name; });

TEST(CallbackPace, TheWarmUpsPaceSaysNothing) {
  CallbackPace pace(kPeriod, kSlack);
  std::uint64_t now = 1;
  for (int i = 0; i < CallbackPace::kWarmUpCallbacks; ++i, now += 10 * kPeriod) {
    EXPECT_FALSE(pace.Starved(now)) << i;
  }
  EXPECT_TRUE(pace.Starved(now + 10 * kPeriod)) << "counted from the end of the warm-up on";
}

TEST(CallbackPace, ACallbackWithNothingToPlaySetsThePaceAnew) {
  CallbackPace pace(kPeriod, kSlack);
  std::uint64_t now = WarmUp(pace);
  EXPECT_FALSE(pace.Starved(now += 300));
  pace.Idle();
  EXPECT_FALSE(pace.Starved(now += 5000)) << "the first with sound again";
  EXPECT_FALSE(pace.Starved(now += 300)) << "the lag before the pause is forgotten";
  EXPECT_TRUE(pace.Starved(now += 200));
}

}  // namespace
