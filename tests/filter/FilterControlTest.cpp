/*
 * Checks how slider positions become the filter's integer targets and readout texts, and how a
 * level scan moves the level slider in turn. The fixture binds sliders and labels to a control;
 * tests move a slider or call ApplySliders, then compare targets and texts with exact values. Scan
 * tests give the control an in-memory source, let ScanLevel read it block by block, and look at
 * the peak estimate, the slider and the calls made on the way. The last tests compare the slider
 * path with functions that take bare positions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "FilterCoefficients.h"
#include "FilterControl.h"
#include "PlainControls.h"

namespace {

// An in-memory source with the readers' block contract: whole frames,
// every sample after them zero, progress in whole percent.
class MemorySource : public ScanSource {
 public:
  MemorySource(std::vector<std::int16_t> samples, int channels) : samples_(std::move(samples)), channels_(channels) {}

  bool Restart() override {
    position_ = 0;
    ++restarts;
    return true;
  }
  int ChannelCount() override { return channels_; }
  int Progress() override {
    const std::size_t total = samples_.size() / static_cast<std::size_t>(channels_);
    // Below 100 frames the divisor total / 100 would be 0, so such sources report 0. For 12288
    // frames it is 122, and the end gives 12288 / 122 = 100.
    return total < 100 ? 0 : static_cast<int>(position_ / (total / 100));
  }
  int ReadSamples(std::int16_t* buffer, int lastIndex) override {
    // lastIndex is the index of the buffer's last sample, not a count: 4095 means room for 4096
    // samples, which is 2048 stereo frames.
    const std::size_t wanted = static_cast<std::size_t>(lastIndex + 1) / static_cast<std::size_t>(channels_);
    const std::size_t total = samples_.size() / static_cast<std::size_t>(channels_);
    const std::size_t frames = std::min(wanted, total - position_);
    const std::size_t words = frames * static_cast<std::size_t>(channels_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_ * channels_), words, buffer);
    std::fill(buffer + words, buffer + lastIndex + 1, std::int16_t{0});
    position_ += frames;
    ++reads;
    return static_cast<int>(frames);
  }

  int restarts = 0;
  int reads = 0;

 private:
  std::vector<std::int16_t> samples_;
  int channels_;
  // Counted in frames, so it is multiplied by the channel count to index samples_.
  std::size_t position_ = 0;
};

// The window's three sliders and three readouts, bound to a filter control.
class FilterControlTest : public testing::Test {
 protected:
  // Bind already works out targets and readouts, so a test may look at them before touching a
  // slider. Each test gets a fresh fixture and starts from the middle positions.
  void SetUp() override { control.Bind({&level, &amount, &balance, &levelLabel, &amountLabel, &balanceLabel}); }

  const FilterTargets& Targets() const { return control.Filter.Targets; }

  PlainSlider level{0, 100, 50};
  PlainSlider amount{0, 100, 50};
  PlainSlider balance{-100, 100, 0};
  PlainLabel levelLabel, amountLabel, balanceLabel;
  FilterControl control;
  PlainProgress progress;
  bool stop = false;
};

// Targets are fixed point with 2^24 as one, so a level of 0.5 is 8388608. The middle amount is
// 0.25 and gives a path strength of 0.25 x 0.9 + 0.1 = 0.325; times 0.63095 and 2^24 that is the
// bass target 3440315.
TEST_F(FilterControlTest, MiddlePositionsGiveHalfLevelQuarterAmountAndNoCut) {
  const FilterTargets& c = Targets();
  EXPECT_EQ(c.InGainTarget, 8388608);
  EXPECT_EQ(c.OutGainTarget, kFixOne);
  EXPECT_EQ(c.BassTarget, 3440315);
  EXPECT_EQ(c.TrebleTarget, 1515849);
  EXPECT_EQ(c.EnhanceTarget, kFixOne);
  EXPECT_EQ(levelLabel.Text(), " 50%");
  EXPECT_EQ(amountLabel.Text(), " 3");
  EXPECT_EQ(balanceLabel.Text(), " ");
}

TEST_F(FilterControlTest, LevelSliderEndsGiveFullGainAndSilence) {
  level.SetPosition(0);
  EXPECT_EQ(levelLabel.Text(), "100%");
  EXPECT_EQ(Targets().InGainTarget, kFixOne);
  EXPECT_EQ(Targets().OutGainTarget, kFixOne);
  level.SetPosition(100);
  EXPECT_EQ(levelLabel.Text(), "  0%");
  EXPECT_EQ(Targets().OutGainTarget, 0);
}

TEST_F(FilterControlTest, AmountSliderAtTheBottomStillEnhances) {
  amount.SetPosition(100);
  EXPECT_EQ(amountLabel.Text(), " 1");
  // amount 0.125: path strength 0.125 x 0.9 + 0.1.
  EXPECT_EQ(Targets().BassTarget, RoundHalfEven(16777216.0L * ((0.125 * 0.9 + 0.1) * 0.63095)));
  // The top is amount 0.5: 0.5 x 0.9 + 0.1 = 0.55, and 0.55 x 0.63095 x 2^24 = 5822071.
  amount.SetPosition(0);
  EXPECT_EQ(amountLabel.Text(), " 5");
  EXPECT_EQ(Targets().BassTarget, 5822071);
}

struct StepCase {
  int position;
  const char* text;
};

class AmountSteps : public FilterControlTest, public testing::WithParamInterface<StepCase> {};

TEST_P(AmountSteps, ReadoutChangesAtTheStepBoundaries) {
  amount.SetPosition(GetParam().position);
  control.ApplySliders();
  EXPECT_EQ(amountLabel.Text(), GetParam().text);
}

// The texts follow 5 minus the rounded position / 25: 12 / 25 = 0.48 still reads 5, and 13 / 25 =
// 0.52 reads 4. Both sides of each boundary are listed.
INSTANTIATE_TEST_SUITE_P(Max100, AmountSteps,
                         testing::Values(StepCase{0, " 5"}, StepCase{12, " 5"}, StepCase{13, " 4"}, StepCase{37, " 4"},
                                         StepCase{38, " 3"}, StepCase{62, " 3"}, StepCase{63, " 2"}, StepCase{87, " 2"},
                                         StepCase{88, " 1"}, StepCase{100, " 1"}));

struct BalanceCase {
  int position;
  Fix bassTarget, trebleTarget;
  const char* text;
};

class BalancePositions : public FilterControlTest, public testing::WithParamInterface<BalanceCase> {};

// The share scales the amount but not the constant 0.1. At -100 the bass strength is 0.25 x 0.9 /
// 3.16 + 0.1 = 0.1712, which gives 1812279, and the readout shows the loss, 1 - 0.316 = 68%. The
// other end keeps its middle target.
TEST_P(BalancePositions, CutOneEndAndNameItInTheReadout) {
  const BalanceCase& b = GetParam();
  balance.SetPosition(b.position);
  control.ApplySliders();
  EXPECT_EQ(balanceLabel.Text(), b.text);
  EXPECT_EQ(Targets().BassTarget, b.bassTarget);
  EXPECT_EQ(Targets().TrebleTarget, b.trebleTarget);
}

// A cut end keeps 1/3.16 of its share at the far end and 1/sqrt(3.16) half-way.
INSTANTIATE_TEST_SUITE_P(Positions, BalancePositions,
                         testing::Values(BalanceCase{-100, 1812279, 1515849, "L -68%"},
                                         BalanceCase{-50, 2398401, 1515849, "L -44%"},
                                         BalanceCase{0, 3440315, 1515849, " "},
                                         BalanceCase{50, 3440315, 1056768, "H -44%"},
                                         BalanceCase{100, 3440315, 798514, "H -68%"}));

// Switching off drops the constant 0.1 as well, so both targets are exactly 0 and not a tenth of
// full strength. The readouts go on showing the slider positions.
TEST_F(FilterControlTest, SwitchingTheFilterOffCutsBothPathsButKeepsLevelAndReadouts) {
  balance.SetPosition(-50);
  control.FilterOff = true;
  control.ApplySliders();
  EXPECT_EQ(Targets().BassTarget, 0);
  EXPECT_EQ(Targets().TrebleTarget, 0);
  EXPECT_EQ(Targets().InGainTarget, 8388608);
  EXPECT_EQ(balanceLabel.Text(), "L -44%");
  EXPECT_EQ(amountLabel.Text(), " 3");
}

// Without sliders the level and the amount are both 0.5. That is the amount slider's top, hence
// the same bass target 5822071.
TEST(FilterControlDefaults, MissingControlsFallBackToFixedValues) {
  PlainLabel levelLabel, amountLabel, balanceLabel;
  FilterControl control;
  control.Bind({nullptr, nullptr, nullptr, &levelLabel, &amountLabel, &balanceLabel});
  EXPECT_EQ(levelLabel.Text(), " 50%");
  EXPECT_EQ(amountLabel.Text(), " 50%");  // amount 0.5 shown as a percentage
  EXPECT_EQ(balanceLabel.Text(), " ");
  EXPECT_EQ(control.Filter.Targets.BassTarget, 5822071);
  control.SetInputLevel(1.0);  // no level slider: nothing to move
}

struct ScanCase {
  // Becomes part of the test's name, so it has to be unique in the list and made of letters,
  // digits or underscores.
  const char* name;
  std::vector<std::int16_t> samples;
  int channels;
  Fix estimate;
  int position;
};

class ReferenceScans : public FilterControlTest, public testing::WithParamInterface<ScanCase> {};

// The new level is full scale over the estimate enlarged by 1/512. For the first case 8388352 /
// (18108160 x 513 / 512) = 0.4623, and the slider takes the nearest position, 54. A result above
// 1, or an estimate of 0 from an empty source, goes to position 0.
TEST_P(ReferenceScans, EstimateThePeakAndMoveTheLevelSlider) {
  const ScanCase& s = GetParam();
  MemorySource source(s.samples, s.channels);
  control.Source = &source;
  // None of the expected positions is 20, so a scan that moves nothing fails.
  level.SetPosition(20);
  control.ScanLevel(progress, stop);
  EXPECT_EQ(control.Stats.EstimatePeak(), s.estimate);
  EXPECT_EQ(level.Position(), s.position);
  EXPECT_EQ(source.restarts, 1);
}

std::vector<std::int16_t> Impulse(std::size_t length, std::int16_t value, std::size_t at = 0) {
  std::vector<std::int16_t> samples(length, 0);
  samples[at] = value;
  return samples;
}

INSTANTIATE_TEST_SUITE_P(
    MiddleSliders, ReferenceScans,
    testing::Values(ScanCase{"SteadyMonoFromLowPeak", std::vector<std::int16_t>(2000, 8000), 1, 18108160, 54},
                    ScanCase{"ImpulseMonoFromHighPeak", Impulse(100, 16384), 1, 12118448, 31},
                    // Right channel of a stereo source: both channels compete.
                    ScanCase{"ImpulseOnTheRightChannel", Impulse(200, 16384, 1), 2, 12118448, 31},
                    ScanCase{"QuietSourceGoesToTheTop", std::vector<std::int16_t>(5000, 1000), 1, 2261792, 0},
                    ScanCase{"EmptySourceGoesToTheTop", {}, 2, 0, 0}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

TEST_F(FilterControlTest, ScanResultOfTwiceFullScaleHalvesTheLevel) {
  // With the filter off the estimate is the raw input peak; 65407 enlarged
  // by 1/512 is 65534.
  control.FilterOff = true;
  control.ApplySliders();
  control.Stats.Clear();
  // Peaks are in 1/256 of a sample step. The enlarged peak 65534 is 2 x 32767, so the level
  // becomes 0.5, which is position 50.
  control.Stats.InPeak = {0, 0, 65407 * 256};
  level.SetPosition(20);
  control.ApplyScanResult();
  EXPECT_EQ(level.Position(), 50);
  EXPECT_EQ(levelLabel.Text(), " 50%");
  EXPECT_EQ(Targets().InGainTarget, 8388608);
}

// The flag is set inside the third pump and no fourth read follows, so the scan has to look at it
// between pumping and reading. The slider stays at its starting 50.
TEST_F(FilterControlTest, AStopDuringTheScanLeavesTheLevelAlone) {
  MemorySource source(std::vector<std::int16_t>(100000, 8000), 1);
  control.Source = &source;
  int pumps = 0;
  control.PumpMessages = [&] {
    if (++pumps == 3) stop = true;
  };
  control.ScanLevel(progress, stop);
  EXPECT_EQ(level.Position(), 50);
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(progress.Position(), source.Progress());
  EXPECT_GT(progress.Position(), 0);
}

// 8192 x 3 stereo samples are 12288 frames. The end of the data shows as a read of 0 frames, and
// that read is pumped too.
TEST_F(FilterControlTest, ScanReportsProgressAndPumpsOncePerBlock) {
  MemorySource source(std::vector<std::int16_t>(8192 * 3, 100), 2);
  control.Source = &source;
  int pumps = 0;
  control.PumpMessages = [&] { ++pumps; };
  control.ScanLevel(progress, stop);
  EXPECT_EQ(source.reads, 4);  // three full blocks, then the empty read
  EXPECT_EQ(pumps, 4);
  EXPECT_EQ(progress.Position(), 100);
}

// 0.5 is position 50, where the slider already stands. 0.46233 would be position 53.77 and rounds
// to 54.
TEST_F(FilterControlTest, SettingTheSameLevelAgainRaisesNoChange) {
  int changes = 0;
  level.SetOnChange([&] { ++changes; });
  control.SetInputLevel(0.5);
  EXPECT_EQ(changes, 0);
  control.SetInputLevel(0.46233);
  EXPECT_EQ(level.Position(), 54);
  EXPECT_EQ(changes, 1);
  control.SetInputLevel(-3);  // clamped to the bottom
  EXPECT_EQ(level.Position(), 100);
}

// ruvowf-cli sets its filter from positions, with no sliders: the same
// positions must give what the window's sliders give.
struct PositionsCase {
  int level, amount, balance;
};

class PositionsWithoutSliders : public FilterControlTest, public testing::WithParamInterface<PositionsCase> {};

// Compared for exact equality, so both ways have to do the same floating-point steps; rearranging
// one formula could fail here.
TEST_P(PositionsWithoutSliders, GiveTheParametersOfTheSliders) {
  const PositionsCase& p = GetParam();
  level.SetPosition(p.level);
  amount.SetPosition(p.amount);
  balance.SetPosition(p.balance);
  const FilterParameters bySliders = control.FromSliders();
  const FilterParameters byValues =
      ParametersFrom(At(kLevelSlider, p.level), At(kAmountSlider, p.amount), At(kBalanceSlider, p.balance));
  EXPECT_EQ(byValues.Level, bySliders.Level);
  EXPECT_EQ(byValues.Amount, bySliders.Amount);
  EXPECT_EQ(byValues.BassShare, bySliders.BassShare);
  EXPECT_EQ(byValues.TrebleShare, bySliders.TrebleShare);
  // The level found by a scan lands on the position the slider takes.
  control.SetInputLevel(byValues.Level * 0.77);
  // The factor 0.77 puts levels between whole positions: from 71 it is 0.29 x 0.77 = 0.2233, which
  // is 77.67 and rounds to 78.
  EXPECT_EQ(level.Position(), LevelPosition(byValues.Level * 0.77, kLevelSlider));
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionsWithoutSliders,
                         testing::Values(PositionsCase{0, 0, -100}, PositionsCase{50, 50, 0}, PositionsCase{13, 88, 37},
                                         PositionsCase{100, 100, 100}, PositionsCase{71, 25, -63}));

// Off is expressed as an amount of 0, while the level and the bass share pass through unchanged.
TEST(FilterSettings, TheSwitchTakesOnlyTheAmount) {
  const FilterParameters p = ParametersFrom(At(kLevelSlider, 20), At(kAmountSlider, 0), At(kBalanceSlider, -50));
  const FilterParameters off = Switched(p, true);
  EXPECT_EQ(off.Amount, 0);
  EXPECT_EQ(off.Level, p.Level);
  EXPECT_EQ(off.BassShare, p.BassShare);
  EXPECT_EQ(Switched(p, false).Amount, p.Amount);
}

}  // namespace
