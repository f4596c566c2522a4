/*
 * Pins down the exact integer results of the fixed-point product and of the step that moves a
 * register towards a target. Tables give hand-worked edge cases. A wider test then compares
 * Approach with a plain restatement of its rule over some four million pairs, and the last one
 * repeats the step until it arrives.
 */
#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr Fix kMin = std::numeric_limits<Fix>::min();
constexpr Fix kMax = std::numeric_limits<Fix>::max();

struct MulCase {
  Fix a, b, expected;
};

class FixMulTable : public testing::TestWithParam<MulCase> {};

TEST_P(FixMulTable, FloorsTheProductAndWrapsTo32Bits) {
  const MulCase& c = GetParam();
  EXPECT_EQ(FixMul(c.a, c.b), c.expected);
  EXPECT_EQ(FixMul(c.b, c.a), c.expected);
}

// 2^24 stands for one, so the product is shifted down by 24 bits. The shift floors: -1 x 1 is a
// tiny negative number and gives -1, while 1 x 1 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixMulTable,
    testing::Values(MulCase{kFixOne, kMax, kMax}, MulCase{kFixOne, kMin, kMin}, MulCase{kFixOne, 0, 0},
                    MulCase{-1, 1, -1}, MulCase{1, -1, -1}, MulCase{1, 1, 0},
                    MulCase{kFixOne / 2, 3, 1},        // 1.5 floors to 1
                    MulCase{kFixOne / 2, -3, -2},      // -1.5 floors to -2
                    MulCase{2 * kFixOne, kMax, -2},    // 2 x (2^31 - 1) wraps
                    MulCase{kMin, kMin, 0}));          // 2^62 >> 24 = 2^38, low bits 0

struct ApproachCase {
  Fix reg, target, expected;
};

class ApproachTable : public testing::TestWithParam<ApproachCase> {};

TEST_P(ApproachTable, StepsByTheDifferenceOver1024RoundedUp) {
  const ApproachCase& c = GetParam();
  Fix reg = c.reg;
  Approach(reg, c.target);
  EXPECT_EQ(reg, c.expected);
  // Settled means that a step would not move the register, not that it equals the target: from
  // 1023 towards 0 the step truncates to 0 and the register stays at 1023.
  EXPECT_EQ(IsSettled(c.reg, c.target), c.expected == c.reg);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApproachTable,
                         testing::Values(ApproachCase{0, 1, 1}, ApproachCase{1023, 0, 1023},
                                         ApproachCase{1024, 0, 1023}, ApproachCase{0, 2048, 2},
                                         ApproachCase{0, 2049, 3}, ApproachCase{0, -2049, -2},
                                         ApproachCase{5, 5, 5}, ApproachCase{-1, -1024, -1},
                                         ApproachCase{kFixOne, 0, kFixOne - 16384},
                                         // The difference wraps in 32 bits instead of overflowing.
                                         ApproachCase{kMin, kMax, kMin + (-1 / 1024)},
                                         ApproachCase{kMax, kMin, kMin}));

// The step as defined: a positive difference rounded up, anything else
// truncated toward zero, both with 32-bit wrapping.
Fix LiteralApproach(Fix reg, Fix target) {
  const auto wrap = [](std::int64_t v) { return static_cast<Fix>(static_cast<std::uint32_t>(v)); };
  const Fix d = wrap(std::int64_t{target} - reg);
  const Fix step = d > 0 ? wrap(std::int64_t{d} + 1023) / 1024 : d / 1024;
  return wrap(std::int64_t{reg} + step);
}

TEST(Approach, AgreesWithTheLiteralStepEverywhere) {
  std::mt19937 random(5);
  std::uniform_int_distribution<Fix> any(kMin, kMax);
  // The values near kMax sit around the point where adding 1023 wraps: from 0, a target of kMax -
  // 1023 gives a step of 2097151, but kMax - 1022 gives -2097152.
  std::vector<Fix> values{0, 1, -1, 1023, 1024, -1023, -1024, 1025, kMax, kMin, kMax - 1022, kMax - 1023, kMax - 1024,
                          kMin + 1023};
  for (int i = 0; i < 2000; ++i) values.push_back(any(random));
  for (Fix reg : values) {
    for (Fix target : values) {
      Fix moved = reg;
      Approach(moved, target);
      ASSERT_EQ(moved, LiteralApproach(reg, target)) << reg << " -> " << target;
      // Near differences as well, where the rounding matters most.
      for (Fix delta : {-2049, -1025, -1, 1, 1023, 2047}) {
        // Added as unsigned, since a target near either end would overflow a signed sum.
        const Fix near = static_cast<Fix>(static_cast<std::uint32_t>(target) + static_cast<std::uint32_t>(delta));
        moved = reg;
        Approach(moved, near);
        ASSERT_EQ(moved, LiteralApproach(reg, near)) << reg << " -> " << near;
      }
    }
  }
}

// From below the target is met exactly, because a difference of 1 to 1024 still rounds up to a
// step of 1. The loop's bound keeps a stalled step from running forever.
TEST(Approach, ReachesATargetAboveExactly) {
  Fix reg = 0;
  for (int i = 0; i < 100000 && reg != 12345678; ++i) Approach(reg, 12345678);
  EXPECT_EQ(reg, 12345678);
}

}  // namespace
