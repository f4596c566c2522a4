#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

TEST(Approach, ReachesATargetAboveExactly) {
  Fix reg = 0;
  for (int i = 0; i < 100000 && reg != 12345678; ++i) Approach(reg, 12345678);
  EXPECT_EQ(reg, 12345678);
}

}  // namespace
