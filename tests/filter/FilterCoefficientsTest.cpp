/*
 * Pins the filter's constants and gain targets to exact fixed-point integers, in which 16777216
 * stands for one. The constants come as one shared record for the processing rate of 44100 and can
 * also be derived for another rate. The targets are computed from bass share, treble share, amount
 * and level without a filter. A change in a formula or its rounding is therefore caught here by
 * itself, with no samples involved.
 */
#include <gtest/gtest.h>

#include "FilterCoefficients.h"

namespace {

// Holds a pointer to member, so one test body can read whichever constant a row names.
struct ConstantCase {
  const char* name;
  Fix FilterCoefficients::*field;
  Fix expected;
};

class DerivedConstants : public testing::TestWithParam<ConstantCase> {};

TEST_P(DerivedConstants, MatchTheValuesFor44100Hz) { EXPECT_EQ(Coefficients().*GetParam().field, GetParam().expected); }

// Fractions are rounded to whole steps: FastCap is 0.9 x 16777216 = 15099494.4, kept as 15099494.
INSTANTIATE_TEST_SUITE_P(At44100, DerivedConstants,
                         testing::Values(ConstantCase{"PeakDecay", &FilterCoefficients::PeakDecay, 262},
                                         ConstantCase{"FastDown", &FilterCoefficients::FastDown, 16609},
                                         ConstantCase{"FastFloor", &FilterCoefficients::FastFloor, 1476395},
                                         ConstantCase{"FastHigh", &FilterCoefficients::FastHigh, 954204},
                                         ConstantCase{"FastUp", &FilterCoefficients::FastUp, 125},
                                         ConstantCase{"FastCap", &FilterCoefficients::FastCap, 15099494},
                                         ConstantCase{"FastLow", &FilterCoefficients::FastLow, 933233},
                                         ConstantCase{"SlowDown", &FilterCoefficients::SlowDown, 405},
                                         ConstantCase{"SlowFloor", &FilterCoefficients::SlowFloor, 2348810},
                                         ConstantCase{"SlowHigh", &FilterCoefficients::SlowHigh, 849347},
                                         ConstantCase{"SlowUp", &FilterCoefficients::SlowUp, 6},
                                         ConstantCase{"SlowCap", &FilterCoefficients::SlowCap, 16777216},
                                         ConstantCase{"SlowLow", &FilterCoefficients::SlowLow, 828375},
                                         ConstantCase{"CoefSlope", &FilterCoefficients::CoefSlope, 85020},
                                         ConstantCase{"CoefBase", &FilterCoefficients::CoefBase, 28340}),
                         [](const testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

TEST(DeriveCoefficients, GivesTheSharedRecordForTheProcessingRate) {
  const FilterCoefficients& c = Coefficients();
  EXPECT_EQ(c.SampleRate, 44100);
  EXPECT_EQ(c.BassWeight, 0.63095);
  EXPECT_EQ(c.TrebleWeight, 0.278005);
  // Equal by value here; the next check asks for the very same object.
  EXPECT_EQ(DeriveCoefficients(44100), c);
  EXPECT_EQ(&Coefficients(), &c) << "derived once";
  // Only the rates per second depend on the rate.
  const FilterCoefficients at48000 = DeriveCoefficients(48000);
  // A step per sample shrinks as the rate grows: 16609 x 44100 / 48000 is about 15260, which keeps
  // the change per second.
  EXPECT_EQ(at48000.FastDown, 15260);
  EXPECT_EQ(at48000.PeakDecay, c.PeakDecay);
}

TEST(FilterTargets, StartWithUnityGainsAndNoEnhancement) {
  const FilterTargets t;
  EXPECT_EQ(t.InGainTarget, kFixOne);
  EXPECT_EQ(t.OutGainTarget, kFixOne);
  EXPECT_EQ(t.TrebleTarget, kFixOne);
  EXPECT_EQ(t.BassTarget, kFixOne);
  // At 0 this gain cancels the bass and treble additions, although their own gains start at one.
  EXPECT_EQ(t.EnhanceTarget, 0);
}

struct ParameterCase {
  const char* name;
  double bassShare, trebleShare, amount, level;
  Fix in, out, treble, bass;
};

class SetParametersTable : public testing::TestWithParam<ParameterCase> {};

TEST_P(SetParametersTable, GivesTheGainTargets) {
  const ParameterCase& p = GetParam();
  const FilterTargets c = TargetsFor(p.bassShare, p.trebleShare, p.amount, p.level);
  EXPECT_EQ(c.InGainTarget, p.in);
  EXPECT_EQ(c.OutGainTarget, p.out);
  EXPECT_EQ(c.TrebleTarget, p.treble);
  EXPECT_EQ(c.BassTarget, p.bass);
  // One in every row, even with amount 0, which switches the effect off through the treble and
  // bass targets instead.
  EXPECT_EQ(c.EnhanceTarget, kFixOne);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetParametersTable,
    testing::Values(ParameterCase{"MiddleAmountHalfLevel", 1, 1, 0.25, 0.5, 8388608, 16777216, 1515849, 3440315},
                    ParameterCase{"FilterOffFullLevel", 1, 1, 0, 1, 16777216, 16777216, 0, 0},
                    ParameterCase{"LowLevelMovesToOutput", 1, 1, 0.125, 0.05, 1048576, 13421773, 991132, 2249437},
                    ParameterCase{"LevelAtSplitTakesLowBranch", 1, 1, 0.25, 0.0625, 1048576, 16777216, 1515849,
                                  3440315},
                    ParameterCase{"LevelZeroSilencesOutput", 1, 1, 0.25, 0, 1048576, 0, 1515849, 3440315},
                    ParameterCase{"TopAmount", 1, 1, 0.5, 1, 16777216, 16777216, 2565282, 5822071},
                    // 0.02 exactly keeps the path (0.118); just below it cuts the path.
                    ParameterCase{"ShareAtCutOffKeepsPath", 0.08, 0.0796, 0.25, 1, 16777216, 16777216, 0, 1249099}),
    [](const testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

}  // namespace
