/*
 * Tests the 16-bit enhancement filter, chiefly by exact equality of samples, gains and registers.
 * Short cases that can be worked by hand pin what Reset, the soft start, clipping, rounding and
 * the peak analysis give. Longer generated signals then go block by block through the filter and
 * through something that must match it: ReferenceFilter, another kernel, the same filter fed in
 * other block sizes, or a second filter run in a pair. A filter carries its state from block to
 * block, so both sides of such a run start alike and their state is compared again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EnhanceFilter.h"
#include "FilterCoefficients.h"

namespace {

using Samples = std::vector<std::int16_t>;

// A test that needs `kernel` says so and is skipped where the build or the
// processor lacks it, rather than passing on the portable kernel.
#define REQUIRE_KERNEL(kernel)                                                                        \
  do {                                                                                                \
    if (KernelToRun(kernel) < (kernel)) GTEST_SKIP() << "needs the " #kernel " kernel, missing here"; \
  } while (false)

class FilterTest : public testing::Test {
 protected:
  // Reset with the targets of the given parameters.
  static EnhanceFilter MakeFilter(double amount, double level, bool softStart,
                                  FilterKernel kernel = FilterKernel::WideGuessing) {
    // The order matters: Reset copies the targets into the running gains and reads SoftStart to
    // start the fast gain at 0 or at kFixOne, so both must be set before it.
    EnhanceFilter filter;
    filter.Kernel = kernel;
    filter.SetParameters(1, 1, amount, level);
    filter.SoftStart = softStart;
    filter.Reset();
    return filter;
  }
};

// A second implementation, written from the step-by-step definition with
// 64-bit intermediates and one explicit wrap, to check the block kernels
// (which hold state in locals and skip settled gains) against.
class ReferenceFilter {
 public:
  // Copies the whole filter, so the reference starts from the same targets, gains and registers
  // and then runs on its own. f_ serves as a store of state here; its own Process is never called.
  explicit ReferenceFilter(const EnhanceFilter& start) : f_(start) {}

  // Targets come from the filter's own SetParameters, so a comparison against this class checks
  // the sample processing and not how the targets are derived.
  void SetParameters(double bassShare, double trebleShare, double amount, double level) {
    f_.SetParameters(bassShare, trebleShare, amount, level);
  }

  // Works through the block in place, one frame at a time and in a fixed order: scale the inputs,
  // glide the gains, filter the channels, adapt the two shared gains, write the outputs. Returns
  // true if some sample had to be clipped. A count of zero or less never enters the loop and
  // changes nothing.
  bool Process(std::int16_t* io, int count, int channels) {
    const FilterCoefficients& c = f_.CoefficientRecord();
    const FilterTargets& t = f_.Targets;
    bool clipped = false;
    for (int n = 0; n < count; ++n) {
      // Uses InGain as the last frame left it, because its glide comes further down, while the
      // other gliding gains move before this frame uses them. At unity a sample of 1000 becomes
      // 256000; the factor 256 is divided out again at the end.
      for (int k = 0; k < channels; ++k) f_.Channel[k].In = Mul(std::int64_t{io[n * channels + k]} * 256, f_.InGain);
      // The low-pass coefficient follows the slow gain left by the frame before. With SlowGain at
      // kFixOne the goal is 85020 + 28340 = 113360, below the 170040 that Reset sets, so a fresh
      // filter glides downward.
      Glide(f_.LowpassCoef, Mul(f_.SlowGain, c.CoefSlope) + std::int64_t{c.CoefBase});
      // The peak fades by a fixed step per frame and stops at zero, before the channels get their
      // chance to raise it.
      f_.OutputPeak = f_.OutputPeak - c.PeakDecay < 0 ? 0 : f_.OutputPeak - c.PeakDecay;
      Glide(f_.InGain, t.InGainTarget);
      Glide(f_.OutGain, t.OutGainTarget);
      Glide(f_.TrebleGain, t.TrebleTarget);
      Glide(f_.BassGain, t.BassTarget);
      Glide(f_.EnhanceGain, t.EnhanceTarget);
      for (int k = 0; k < channels; ++k) {
        ChannelRegisters& r = f_.Channel[k];
        const std::int64_t x = r.In;
        // Two low-pass stages in a row: the second takes the value Low1 has just been given, not
        // the one from the last frame.
        r.Low1 = Wrap(Mul(x - r.Low1, f_.LowpassCoef) + std::int64_t{r.Low1});
        r.Low2 = Wrap(Mul(std::int64_t{r.Low1} - r.Low2, f_.LowpassCoef) + std::int64_t{r.Low2});
        // Stays in 64 bits, because the tripled value is wrapped only as part of the sum for v.
        const std::int64_t bass = 3 * std::int64_t{Mul(r.Low2, f_.BassGain)};
        const Fix h = Mul(x, f_.TrebleGain);
        // With d kept as the previous value minus the present one, PrevDiff - d comes to h[n] -
        // 2h[n-1] + h[n-2], a second difference. A lone impulse therefore contributes 1, -2 and 1
        // times its h over three samples.
        const Fix d = Wrap(std::int64_t{r.PrevHigh} - h);
        r.PrevHigh = h;
        const Fix v = Wrap(std::int64_t{r.PrevDiff} - d + bass);
        r.PrevDiff = d;
        // The products are taken one after another because Mul rounds down each time; multiplying
        // the gains together first could change the last bit.
        const Fix w = Mul(Mul(v, f_.FastGain), f_.SlowGain);
        r.Out = Wrap(x - 16 * std::int64_t{Mul(w, f_.EnhanceGain)});
        const Fix p = r.Out / 16;
        // The channels share one peak, so a loud one lowers the gains of both. The comparison is
        // signed: a negative Out does not raise it.
        if (p > f_.OutputPeak) f_.OutputPeak = p;
      }
      // Between its low and high thresholds a gain holds still. Above them the fast one falls by
      // 16609 a frame, while below them it climbs by just 125. The max and min also pull in a gain
      // that starts outside its range, lifting 0 to the floor or dropping kFixOne to the fast cap.
      // The new values first count in the next frame.
      if (f_.OutputPeak > c.FastHigh) f_.FastGain = std::max(f_.FastGain - c.FastDown, c.FastFloor);
      if (f_.OutputPeak < c.FastLow) f_.FastGain = std::min(f_.FastGain + c.FastUp, c.FastCap);
      if (f_.OutputPeak > c.SlowHigh) f_.SlowGain = std::max(f_.SlowGain - c.SlowDown, c.SlowFloor);
      if (f_.OutputPeak < c.SlowLow) f_.SlowGain = std::min(f_.SlowGain + c.SlowUp, c.SlowCap);
      for (int k = 0; k < channels; ++k) {
        // This division truncates toward zero, unlike the rounding down in Mul: an Out of -300 at
        // unity gain gives -1, not -2.
        Fix o = Mul(f_.Channel[k].Out, f_.OutGain) / 256;
        // A result of exactly 32767 or -32768 fits and does not set the flag.
        if (o > 32767) {
          o = 32767;
          clipped = true;
        }
        if (o < -32768) {
          o = -32768;
          clipped = true;
        }
        io[n * channels + k] = static_cast<std::int16_t>(o);
      }
    }
    return clipped;
  }

  const EnhanceFilter& State() const { return f_; }

 private:
  // Keeps the low 32 bits, so a sum that leaves the signed range comes round at the other end:
  // 2147483648 turns into -2147483648.
  static Fix Wrap(std::int64_t v) { return static_cast<Fix>(static_cast<std::uint32_t>(v)); }
  // Fixed-point product with 16777216 as one, rounded toward minus infinity. Half of 1 gives 0,
  // while half of -1 has the product -8388608 and gives -(25165823 / 16777216) = -1. Plain
  // division would truncate that to 0.
  static Fix Mul(std::int64_t a, std::int64_t b) {
    const std::int64_t product = std::int64_t{Wrap(a)} * Wrap(b);
    return Wrap(product >= 0 ? product / 16777216 : -((-product + 16777215) / 16777216));
  }
  // Moves r by 1/1024 of the remaining distance. A rise rounds up, so a gap of 1 still gives a
  // step of 1 and the target is reached exactly. A fall truncates, so it stops once r is no more
  // than 1023 above the target.
  static void Glide(Fix& r, std::int64_t target) {
    const std::int64_t d = Wrap(target - r);
    r = Wrap(r + (d > 0 ? std::int64_t{Wrap(d + 1023)} / 1024 : d / 1024));
  }
  EnhanceFilter f_;
};

// Compares both channels even after mono runs, where the second channel's registers, which the
// reference leaves alone, must match too. These are expectations rather than assertions, so a
// failure lists all the fields that differ.
void ExpectSameState(const EnhanceFilter& a, const EnhanceFilter& b) {
  EXPECT_EQ(a.InGain, b.InGain);
  EXPECT_EQ(a.OutGain, b.OutGain);
  EXPECT_EQ(a.TrebleGain, b.TrebleGain);
  EXPECT_EQ(a.BassGain, b.BassGain);
  EXPECT_EQ(a.EnhanceGain, b.EnhanceGain);
  EXPECT_EQ(a.LowpassCoef, b.LowpassCoef);
  EXPECT_EQ(a.FastGain, b.FastGain);
  EXPECT_EQ(a.SlowGain, b.SlowGain);
  EXPECT_EQ(a.OutputPeak, b.OutputPeak);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(a.Channel[k].In, b.Channel[k].In);
    EXPECT_EQ(a.Channel[k].PrevHigh, b.Channel[k].PrevHigh);
    EXPECT_EQ(a.Channel[k].PrevDiff, b.Channel[k].PrevDiff);
    EXPECT_EQ(a.Channel[k].Low1, b.Channel[k].Low1);
    EXPECT_EQ(a.Channel[k].Low2, b.Channel[k].Low2);
    EXPECT_EQ(a.Channel[k].Out, b.Channel[k].Out);
  }
}

// One block for a freshly reset filter at full level, with the samples and the clip flag that must
// come back.
struct VectorCase {
  const char* name;
  double amount;
  bool softStart;
  Samples input;
  Samples expected;
  bool clipped;
};

class ReferenceVectors : public FilterTest, public testing::WithParamInterface<VectorCase> {};

TEST_P(ReferenceVectors, ProcessMonoGivesTheListedSamples) {
  const VectorCase& v = GetParam();
  EnhanceFilter filter = MakeFilter(v.amount, 1.0, v.softStart);
  // The filter overwrites the block it is given, so it gets a copy of the listed input.
  Samples block = v.input;
  EXPECT_EQ(filter.ProcessMono(block.data(), static_cast<int>(block.size())), v.clipped);
  EXPECT_EQ(block, v.expected);
}

// The first impulse sample traced: 10000 x 256 = 2560000 enters, the treble gain 1515849 makes it
// 231300, and the bass path adds 159. Out is 2560000 - 16 x 231459 = -1143344, which divided by
// 256 gives -4466. With a soft start the fast gain is 0 there and still tiny in the samples after
// it, so the input returns. The step clips at its second sample, where the second difference turns
// negative and adds to the 16000.
INSTANTIATE_TEST_SUITE_P(At44100, ReferenceVectors,
                         testing::Values(VectorCase{"ImpulseAmountQuarter",
                                                    0.25,
                                                    false,
                                                    {10000, 0, 0, 0, 0, 0, 0, 0},
                                                    {-4466, 26003, -13037, -35, -43, -51, -59, -67},
                                                    false},
                                         VectorCase{"ImpulseSoftStartUnchanged",
                                                    0.25,
                                                    true,
                                                    {10000, 0, 0, 0, 0, 0, 0, 0},
                                                    {10000, 0, 0, 0, 0, 0, 0, 0},
                                                    false},
                                         VectorCase{"StepAmountHalfClips",
                                                    0.5,
                                                    false,
                                                    Samples(8, 16000),
                                                    {-23170, 32767, 15854, 15759, 15641, 15501, 15339, 15156},
                                                    true}),
                         [](const testing::TestParamInfo<VectorCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, ResetTakesTheTargetsAndTheStartCoefficient) {
  EnhanceFilter filter;
  filter.SetParameters(1, 1, 0.25, 0.5);
  filter.SoftStart = true;
  // A stale register that Reset has to clear.
  filter.Channel[1].Low2 = 77;
  filter.Reset();
  EXPECT_EQ(filter.LowpassCoef, 170040);
  EXPECT_EQ(filter.FastGain, 0);
  EXPECT_EQ(filter.SlowGain, kFixOne);
  // Level 0.5 is half of kFixOne. The gains stand on their targets at once, with no glide from
  // their earlier values.
  EXPECT_EQ(filter.InGain, 8388608);
  EXPECT_EQ(filter.TrebleGain, 1515849);
  EXPECT_EQ(filter.BassGain, 3440315);
  EXPECT_EQ(filter.EnhanceGain, kFixOne);
  EXPECT_EQ(filter.Channel[1].Low2, 0);
  // Nothing but the flag differs for the second Reset, so the change in the fast gain comes from
  // it alone.
  filter.SoftStart = false;
  filter.Reset();
  EXPECT_EQ(filter.FastGain, kFixOne);
}

// Each filter keeps its own settings: what one is set to never reaches
// another, on any thread.
TEST_F(FilterTest, FiltersSideBySideKeepTheirOwnSettings) {
  EnhanceFilter quiet = MakeFilter(0.25, 0.5, true);
  EnhanceFilter loud = MakeFilter(0.5, 1.0, false);
  // Read after both filters exist, so a target held in common would show here as the second
  // filter's value.
  EXPECT_EQ(quiet.Targets.InGainTarget, 8388608);
  EXPECT_EQ(loud.Targets.InGainTarget, kFixOne);
  EXPECT_EQ(loud.Targets.BassTarget, 5822071);
  EXPECT_EQ(quiet.FastGain, 0);
  EXPECT_EQ(loud.FastGain, kFixOne);
  EXPECT_EQ(&quiet.CoefficientRecord(), &loud.CoefficientRecord()) << "the constants are shared";
}

TEST_F(FilterTest, SwitchedOffAtFullLevelPassesEverySampleThrough) {
  // An amount of 0 sets the treble and bass targets to 0, which leaves Out equal to the input, and
  // full level makes the input and output gains one. A sample s then leaves as s x 256 / 256, so
  // even the two extremes return without clipping.
  EnhanceFilter filter = MakeFilter(0, 1, false);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  Samples block(4096);
  for (auto& s : block) s = static_cast<std::int16_t>(sample(random));
  block[0] = -32768;
  block[1] = 32767;
  Samples out = block;
  EXPECT_FALSE(filter.ProcessStereo(out.data(), 2048));
  EXPECT_EQ(out, block);
  EXPECT_FALSE(filter.ProcessMono(out.data(), 4096));
  EXPECT_EQ(out, block);
}

TEST_F(FilterTest, SilenceStaysSilentWhileTheSoftStartRises) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, true);
  Samples block(1000, 0);
  EXPECT_FALSE(filter.ProcessStereo(block.data(), 500));
  EXPECT_EQ(block, Samples(1000, 0));
  // The gain rises once per frame, not per sample: 500 stereo frames give 62500.
  EXPECT_EQ(filter.FastGain, 500 * 125);
  for (const ChannelRegisters& r : filter.Channel) {
    EXPECT_EQ(r.Low1, 0);
    EXPECT_EQ(r.Low2, 0);
    EXPECT_EQ(r.PrevHigh, 0);
    EXPECT_EQ(r.PrevDiff, 0);
    EXPECT_EQ(r.Out, 0);
  }
}

TEST_F(FilterTest, SoftStartReachesItsCapAfter120796QuietSamples) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, true);
  Samples block(120795, 0);
  // 120795 x 125 = 15099375, which is 119 short of the cap. One more step would reach 15099500 and
  // is cut to 15099494.
  filter.ProcessMono(block.data(), 120795);
  EXPECT_EQ(filter.FastGain, 120795 * 125);
  filter.ProcessMono(block.data(), 1);
  EXPECT_EQ(filter.FastGain, 15099494);
}

TEST_F(FilterTest, WithoutSoftStartTheFastGainDropsToItsCapAfterOneQuietSample) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, false);
  EXPECT_EQ(filter.FastGain, kFixOne);
  std::int16_t sample = 0;
  // Reset started the gain at kFixOne, above the cap. Silence keeps the peak below the low
  // threshold, so the climbing branch runs and its upper bound brings the gain down in a single
  // step.
  filter.ProcessMono(&sample, 1);
  EXPECT_EQ(filter.FastGain, 15099494);
}

TEST_F(FilterTest, ALoudPeakDuringSoftStartLiftsTheFastGainToItsFloor) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, true);
  // An input gain of 4 makes one sample's output exceed the fast threshold.
  filter.Targets.InGainTarget = 4 * kFixOne;
  // A second Reset puts the changed target into InGain at once; without it the gain would have to
  // glide up from one.
  filter.Reset();
  std::int16_t sample = 32767;
  filter.ProcessMono(&sample, 1);
  // The soft start leaves Out equal to the scaled input, 32767 x 256 x 4 = 33553408, and a
  // sixteenth of it, 2097088, is over the threshold of 954204. At unity it would be 524272 and
  // stay below. Lowering a gain of 0 by 16609 then meets the floor, 1476395.
  EXPECT_GT(filter.OutputPeak, filter.CoefficientRecord().FastHigh);
  EXPECT_EQ(filter.FastGain, 1476395);
}

TEST_F(FilterTest, OnlyTheSamplesBeyondTheRangeAreClipped) {
  EnhanceFilter filter = MakeFilter(0, 1, false);
  filter.Targets.InGainTarget = 2 * kFixOne;
  filter.Reset();
  Samples block{100, 20000, -20000, 5};
  // Doubled, 20000 comes to 40000 and is clipped. The flag speaks for the whole block, although
  // its first and last samples are in range.
  EXPECT_TRUE(filter.ProcessMono(block.data(), 4));
  EXPECT_EQ(block, (Samples{200, 32767, -32768, 10}));
}

TEST_F(FilterTest, OutputIsTruncatedTowardZero) {
  // At level 1/16 the input gain is 1/16 and the output gain 1.0, so a
  // sample s leaves the input stage as s x 16: -1 becomes an Out of -16,
  // -16 an Out of -256.
  EnhanceFilter filter = MakeFilter(0, 0.0625, false);
  Samples block{-1, -16, -17, 16, 15};
  filter.ProcessMono(block.data(), 5);
  // -17 becomes an Out of -272, and -272 / 256 gives -1 where rounding down would give -2; 15
  // becomes 240 and gives 0.
  EXPECT_EQ(block, (Samples{0, -1, -1, 1, 0}));
}

TEST_F(FilterTest, ALoudLeftChannelHoldsBackTheRightChannelsEnhancement) {
  Samples right(4096);
  // A square wave with a period of 64 samples that both runs carry: alone in mono, and as the
  // right channel beside a loud left one.
  for (std::size_t i = 0; i < right.size(); ++i) right[i] = static_cast<std::int16_t>(i % 64 < 32 ? 3000 : -3000);

  EnhanceFilter alone = MakeFilter(0.5, 1.0, false);
  Samples mono = right;
  alone.ProcessMono(mono.data(), 4096);

  EnhanceFilter coupled = MakeFilter(0.5, 1.0, false);
  Samples stereo(2 * right.size());
  for (std::size_t i = 0; i < right.size(); ++i) {
    // The sign changes with every frame, which gives the largest second difference this height
    // allows, 4 x 32000, and so drives up the peak that both channels share.
    stereo[2 * i] = static_cast<std::int16_t>(i % 2 ? 32000 : -32000);
    stereo[2 * i + 1] = right[i];
  }
  coupled.ProcessStereo(stereo.data(), 4096);

  EXPECT_LT(coupled.FastGain, alone.FastGain);
  EXPECT_LT(coupled.SlowGain, alone.SlowGain);
  int differing = 0;
  // Each comparison yields 0 or 1, so this counts the right-channel samples that changed; about
  // half of the 4096 must.
  for (std::size_t i = 0; i < right.size(); ++i) differing += stereo[2 * i + 1] != mono[i];
  EXPECT_GT(differing, 2000);
}

TEST_F(FilterTest, AnEmptyBlockChangesNothing) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, true);
  Samples block{1000, 2000};
  // Gives the filter gains and registers worth comparing, so that an empty call that disturbed
  // them would be noticed.
  filter.ProcessMono(block.data(), 2);
  const EnhanceFilter before = filter;
  const Samples processed = block;
  PeakStats stats;
  EXPECT_FALSE(filter.ProcessMono(block.data(), 0));
  // A negative count has to behave like an empty block.
  EXPECT_FALSE(filter.ProcessStereo(block.data(), -1));
  EXPECT_FALSE(filter.AnalyseMono(block.data(), 0, stats));
  ExpectSameState(filter, before);
  EXPECT_EQ(block, processed);
}

// Random music-like signal: loud bursts that (at full loudness) drive both
// adaptive gains down, quiet stretches that let them recover, and full-scale
// extremes. At a loudness of 0.3 the output stays far below the limiter's
// thresholds, so the gains rest on their caps.
Samples TestSignal(std::size_t samples, unsigned seed, double loudness = 1.0) {
  // The fixed seed repeats the signal within a run. What normal_distribution returns may differ
  // between standard libraries, which does no harm while tests compare two results on the same
  // signal.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 1);
  Samples out(samples);
  double phase = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    // The index counts single values, so in stereo the loud part, the first 3000 of every 9000,
    // lasts 1500 frames. The phase step changes every 5000 values, out of time with the bursts.
    const double loud = loudness * ((i / 3000) % 3 == 0 ? 30000 : 2000);
    phase += 0.01 + 0.002 * static_cast<double>((i / 5000) % 7);
    const double v = loud * std::sin(phase) + loudness * 1500 * noise(random);
    // A loud crest plus noise can pass the 16-bit range, and converting an out-of-range double
    // would be undefined.
    out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  // Set last and not scaled by loudness, so quiet signals have them too. In stereo they are the
  // two channels of frame 50. The signal needs at least 102 values.
  out[100] = 32767;
  out[101] = -32768;
  return out;
}

struct DifferentialCase {
  const char* name;
  int channels;
  bool softStart;
  double loudness;
  FilterKernel kernel = FilterKernel::WideGuessing;  // the fastest this machine has
};

class AgreesWithReference : public FilterTest, public testing::WithParamInterface<DifferentialCase> {};

// Runs many blocks of uneven length, moving the targets between blocks (as
// sliders do during playback), through the filter and through the plain
// reference; every sample and the final state must be equal.
TEST_P(AgreesWithReference, OverManyBlocksWithMovingTargets) {
  const DifferentialCase& p = GetParam();
  // WideGuessing asks for whatever is fastest, so such a case runs on any machine. A case that
  // names a kernel must really run on it, and the skip returns from this test body.
  if (p.kernel != FilterKernel::WideGuessing) REQUIRE_KERNEL(p.kernel);
  EnhanceFilter filter = MakeFilter(0.25, 1.0, p.softStart, p.kernel);
  // Copied after Reset and before the first block, so both sides start alike.
  ReferenceFilter reference(filter);
  Samples signal = TestSignal(200000 * p.channels, 11, p.loudness);
  // A late burst that clips, after the gains have rested for a long time.
  std::fill(signal.end() - 3000, signal.end() - 2000, std::int16_t{32767});
  // A row holds bass share, treble share, amount and level. The rows include an amount of 0 and
  // levels of 0.05 and 0.0625, where the input gain rests at 1/16 and the output gain carries the
  // remainder.
  const double settings[][4] = {{1, 1, 0.25, 1.0}, {0.3165, 1, 0.5, 0.8}, {1, 0.5, 0.125, 0.05},
                                {1, 1, 0, 1.0},    {1, 0.3165, 0.5, 1.0}, {1, 1, 0.5, 0.0625}};
  std::size_t position = 0;
  int block = 0;
  while (position < signal.size()) {
    // The lengths run 1, 998, 1995, 2992, 3989, 890 and so on, cut at the end of the signal.
    const int frames =
        std::min<int>(1 + (block * 997) % 4096, static_cast<int>((signal.size() - position) / p.channels));
    // Every fifth block takes the next row, and no Reset follows, so the gains have to glide to
    // the new targets. Both sides need the same call at the same block.
    if (block % 5 == 0) {
      const double* s = settings[(block / 5) % 6];
      filter.SetParameters(s[0], s[1], s[2], s[3]);
      reference.SetParameters(s[0], s[1], s[2], s[3]);
    }
    Samples fast(signal.begin() + static_cast<std::ptrdiff_t>(position),
                 signal.begin() + static_cast<std::ptrdiff_t>(position) + frames * p.channels);
    Samples slow = fast;
    const bool clipped =
        p.channels == 2 ? filter.ProcessStereo(fast.data(), frames) : filter.ProcessMono(fast.data(), frames);
    // Assertions stop at the first wrong block; since state carries on, later blocks could differ
    // merely as a consequence.
    ASSERT_EQ(clipped, reference.Process(slow.data(), frames, p.channels)) << "block " << block;
    ASSERT_EQ(fast, slow) << "block " << block;
    position += static_cast<std::size_t>(frames * p.channels);
    ++block;
  }
  ExpectSameState(filter, reference.State());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AgreesWithReference,
    testing::Values(DifferentialCase{"Mono", 1, false, 1.0}, DifferentialCase{"MonoSoftStart", 1, true, 1.0},
                    DifferentialCase{"Stereo", 2, false, 1.0}, DifferentialCase{"StereoSoftStart", 2, true, 1.0},
                    DifferentialCase{"MonoModerate", 1, false, 0.3}, DifferentialCase{"StereoModerate", 2, true, 0.3},
                    DifferentialCase{"StereoScalar", 2, false, 1.0, FilterKernel::Portable},
                    DifferentialCase{"StereoModerateScalar", 2, true, 0.3, FilterKernel::Portable},
                    DifferentialCase{"StereoSse41", 2, false, 1.0, FilterKernel::Vector},
                    DifferentialCase{"StereoModerateSse41", 2, true, 0.3, FilterKernel::Vector}),
    [](const testing::TestParamInfo<DifferentialCase>& info) { return std::string(info.param.name); });

TEST_F(FilterTest, BlockBoundariesDoNotChangeTheOutput) {
  const Samples signal = TestSignal(2 * 30000, 3);
  EnhanceFilter whole = MakeFilter(0.5, 1.0, true);
  // Copied before either filter processes anything, so both begin with the same state.
  EnhanceFilter pieces = whole;
  Samples a = signal;
  whole.ProcessStereo(a.data(), 30000);
  Samples b = signal;
  // Pieces of 1, 3, 7, 15 and so on start at frames 0, 1, 4, 11 and 26; the last one is cut at
  // frame 30000.
  for (int start = 0, size = 1; start < 30000; start += size, size = size * 2 + 1) {
    pieces.ProcessStereo(b.data() + 2 * start, std::min(size, 30000 - start));
  }
  EXPECT_EQ(a, b);
  ExpectSameState(whole, pieces);
}

TEST_F(FilterTest, AnalysisKeepsTheWorstSamplesAndLeavesBlockAndGainsAlone) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, true);
  const EnhanceFilter before = filter;
  Samples block{0, 100, 0, -300, 0, 0, 0, 0};
  const Samples original = block;
  PeakStats stats;
  stats.Clear();
  EXPECT_FALSE(filter.AnalyseStereo(block.data(), 4, stats));
  EXPECT_EQ(block, original);
  EXPECT_EQ(filter.FastGain, before.FastGain);
  EXPECT_EQ(filter.OutputPeak, before.OutputPeak);
  EXPECT_EQ(filter.LowpassCoef, before.LowpassCoef);
  // Both channels compete: the right channel's -300 is the largest input.
  EXPECT_EQ(stats.InPeak.In, -300 * 256);
  // The block ends in silent frames, so a register still holding the 100 or the -300 would show
  // here.
  EXPECT_EQ(filter.Channel[1].In, 0);
  EXPECT_EQ(filter.Channel[1].PrevHigh, 0);
}

TEST_F(FilterTest, AmongEqualCandidatesTheEarliestSampleWins) {
  EnhanceFilter filter = MakeFilter(0.25, 1.0, false);
  Samples block{500, 0, 0, 0, -500, 0};
  PeakStats stats;
  stats.Clear();
  filter.AnalyseMono(block.data(), 6, stats);
  // The first sample has nothing before it, so its second difference equals the sample itself,
  // 128000 in fixed point. The later -500 has the same magnitude and must not replace it.
  EXPECT_EQ(stats.InPeak.In, 500 * 256);
  EXPECT_EQ(stats.InPeak.SecondDiff, 500 * 256);
}

// Compares the three records and leaves the gains stored beside them aside. The first pair names
// its type, and the braced ones after it take theirs from there.
void ExpectSameRecords(const PeakStats& a, const PeakStats& b) {
  for (auto [x, y] : {std::pair{&a.LowPeak, &b.LowPeak}, {&a.HighPeak, &b.HighPeak}, {&a.InPeak, &b.InPeak}}) {
    EXPECT_EQ(x->SecondDiff, y->SecondDiff);
    EXPECT_EQ(x->Low, y->Low);
    EXPECT_EQ(x->In, y->In);
  }
}

// The stereo kernels: the portable one, the SSE4.1 build of the vector
// kernel and its AVX2 build.
constexpr FilterKernel kKernelChoices[] = {FilterKernel::Portable, FilterKernel::Vector, FilterKernel::Wide};
// Must match the length of kKernelChoices, because it sizes the arrays in the tests below and
// bounds the index into the list. The portable kernel has to stay first, since the others are
// compared with entry 0.
constexpr int kKernels = 3;

// A slow swell and fade: the output peak crosses each threshold of the
// adaptive gains by a little at a time, where a kernel that noticed a crossing
// a few frames late would drift from the plain one.
TEST_F(FilterTest, EveryKernelFollowsTheGainsThroughASlowSwell) {
  REQUIRE_KERNEL(FilterKernel::Wide);
  constexpr int kFrames = 300000;
  Samples signal(2 * kFrames);
  for (int n = 0; n < kFrames; ++n) {
    // Rises from 0 to 1 at frame 150000 and falls back. The offset of 0.7 radians makes the
    // channels crest in different frames.
    const double envelope = 1.0 - std::abs(2.0 * n / kFrames - 1.0);
    for (int c = 0; c < 2; ++c) {
      signal[std::size_t(2 * n + c)] =
          static_cast<std::int16_t>(std::lround(32700 * envelope * std::sin(0.005 * n + 0.7 * c)));
    }
  }
  Samples outputs[kKernels];
  EnhanceFilter filters[kKernels];
  for (int kernel = 0; kernel < kKernels; ++kernel) {
    filters[kernel] = MakeFilter(0.5, 1.0, true, kKernelChoices[kernel]);
    outputs[kernel] = signal;
    // 300000 is not a multiple of 2048, so the last block has 992 frames.
    for (int start = 0; start < kFrames; start += 2048) {
      filters[kernel].ProcessStereo(outputs[kernel].data() + 2 * start, std::min(2048, kFrames - start));
    }
  }
  for (int kernel = 1; kernel < kKernels; ++kernel) {
    EXPECT_EQ(outputs[kernel], outputs[0]) << "kernel " << kernel;
    ExpectSameState(filters[kernel], filters[0]);
  }
}

// Both filters take the same amount, level and soft start; the loudness of their signals is what a
// row sets separately.
struct PairCase {
  const char* name;
  int channels;
  double amount;
  double level;
  bool softStart;
  double loudnessA;
  double loudnessB;
};

class PairedFilters : public FilterTest, public testing::WithParamInterface<PairCase> {};

// Two filters run side by side must each give exactly what they give alone,
// block by block, however their zones and modes differ along the way.
TEST_P(PairedFilters, GiveWhatEachGivesAlone) {
  const PairCase& p = GetParam();
  // Elsewhere ProcessPair runs the two one after the other, which would
  // pass without pairing anything.
  REQUIRE_KERNEL(FilterKernel::Wide);
  constexpr int kFrames = 120000;
  const std::size_t channels = std::size_t(p.channels);
  const Samples signalA = TestSignal(channels * kFrames, 3, p.loudnessA);
  const Samples signalB = TestSignal(channels * kFrames, 8, p.loudnessB);
  EnhanceFilter alone[2] = {MakeFilter(p.amount, p.level, p.softStart), MakeFilter(p.amount, p.level, p.softStart)};
  // B starts later in its signal, with gains and registers of its own.
  Samples lead = TestSignal(channels * 7000, 5, 1.0);
  alone[1].Process(lead.data(), 7000, p.channels);
  // Copied after the lead has gone through B, so the paired filters start from the very states the
  // single ones have.
  EnhanceFilter paired[2] = {alone[0], alone[1]};
  Samples outAlone[2] = {signalA, signalB};
  Samples outPaired[2] = {signalA, signalB};
  int start = 0;
  for (int block = 0; start < kFrames; ++block) {
    // The lengths run 1, 1500, 2999, 402 and so on, the last one cut at the end.
    const int frames = std::min(1 + (block * 1499) % 4096, kFrames - start);
    const std::size_t at = channels * std::size_t(start);
    const bool clippedA = alone[0].Process(outAlone[0].data() + at, frames, p.channels);
    const bool clippedB = alone[1].Process(outAlone[1].data() + at, frames, p.channels);
    // Both filters advance by the same number of frames, but each must report its own clipping.
    const auto [pairedA, pairedB] =
        ProcessPair(paired[0], outPaired[0].data() + at, paired[1], outPaired[1].data() + at, frames, p.channels);
    ASSERT_EQ(pairedA, clippedA) << "block " << block;
    ASSERT_EQ(pairedB, clippedB) << "block " << block;
    start += frames;
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(outPaired[k], outAlone[k]) << "stream " << k;
    ExpectSameState(paired[k], alone[k]);
  }
}

// Loudness 0.05 against 1.0 sets a faint signal beside one with loud bursts, so the gains of the
// two filters have reason to move apart within a block.
INSTANTIATE_TEST_SUITE_P(Settings, PairedFilters,
                         testing::Values(PairCase{"Unity", 2, 0.5, 0.5, true, 1.0, 0.3},
                                         PairCase{"LoudBoth", 2, 1.0, 1.0, true, 1.0, 1.0},
                                         PairCase{"Enhancing", 2, 0.25, 1.0, false, 1.0, 0.6},
                                         PairCase{"QuietAgainstLoud", 2, 0.75, 0.8, true, 0.05, 1.0},
                                         PairCase{"Off", 2, 0.0, 1.0, false, 1.0, 1.0},
                                         PairCase{"MonoUnity", 1, 0.5, 0.5, true, 1.0, 0.3},
                                         PairCase{"MonoLoudBoth", 1, 1.0, 1.0, true, 1.0, 1.0},
                                         PairCase{"MonoEnhancing", 1, 0.25, 1.0, false, 1.0, 0.6},
                                         PairCase{"MonoQuietAgainstLoud", 1, 0.75, 0.8, true, 0.05, 1.0}),
                         [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// The stereo analysis runs in vector registers where the processor allows;
// it must keep exactly the records of the plain analysis, including ties
// between the channels of one frame (the left one is offered first).
TEST_F(FilterTest, StereoAnalysisKeepsTheSameRecordsInEveryKernel) {
  REQUIRE_KERNEL(FilterKernel::Wide);
  Samples signal = TestSignal(2 * 60000, 9);
  for (std::size_t i = 0; i < signal.size(); ++i) {  // a slow crescendo keeps the records moving
    signal[i] = static_cast<std::int16_t>(signal[i] * static_cast<double>(i) / static_cast<double>(signal.size()));
  }
  signal[2 * 50000] = 32767;  // equal magnitudes in one frame
  signal[2 * 50000 + 1] = -32767;
  // Its magnitude, 32768, beats the pair in the frame before by one, and it has no positive 16-bit
  // counterpart.
  signal[2 * 50001 + 1] = -32768;
  PeakStats stats[kKernels];
  EnhanceFilter filters[kKernels];
  for (int vector = 0; vector < kKernels; ++vector) {
    filters[vector] = MakeFilter(0.25, 1.0, false, kKernelChoices[vector]);
    stats[vector].Clear();
    for (int start = 0; start < 60000; start += 4096) {
      // The statistics run on across the blocks, so a record must also survive the calls that
      // follow it.
      filters[vector].AnalyseStereo(signal.data() + 2 * start, std::min(4096, 60000 - start), stats[vector]);
    }
  }
  for (int vector = 1; vector < kKernels; ++vector) {
    ExpectSameRecords(stats[0], stats[vector]);
    ExpectSameState(filters[0], filters[vector]);
  }
  // Checked on one kernel; the equalities in the loop above carry it to the others.
  EXPECT_EQ(stats[1].InPeak.In, -32768 * 256);
}

TEST(PeakStats, ClearedStatisticsEstimateZeroWithAnyGains) {
  PeakStats stats;
  stats.LowPeak = {5, 6, 7};
  stats.BassGain = 12345;
  stats.TrebleGain = -99;
  stats.EnhanceGain = kFixOne;
  // A record was filled beforehand, so the zero estimate has to come from Clear. The gains must
  // survive it, and with the records at 0 they no longer matter.
  stats.Clear();
  EXPECT_EQ(stats.BassGain, 12345);
  EXPECT_EQ(stats.EstimatePeak(), 0);
}

TEST(PeakStats, EstimateIsTheLargestMagnitudeOfTheThreeRecords) {
  PeakStats stats;
  stats.BassGain = 0;
  stats.TrebleGain = kFixOne;
  stats.EnhanceGain = kFixOne;
  stats.LowPeak = {0, 0, 1000};
  stats.HighPeak = {100, 0, 0};  // 0 - 16 x 100 = -1600
  stats.InPeak = {0, 0, -1500};
  // With the bass gain at 0 and the other two at one, the records give 1000, -1600 and -1500. The
  // winner is negative, so the estimate has to compare magnitudes.
  EXPECT_EQ(stats.EstimatePeak(), 1600);
}

TEST(VectorKernel, IsChosenOnlyWhereItWasBuiltAndTheProcessorHasIt) {
  // A request is an upper limit: a faster kernel is not put in its place, even if the processor
  // has one.
  EXPECT_EQ(KernelToRun(FilterKernel::Portable), FilterKernel::Portable);
#if RUVOWF_VECTOR_KERNEL
  const bool sse41 = __builtin_cpu_supports("sse4.1");
  const bool avx2 = __builtin_cpu_supports("avx2");
  EXPECT_EQ(KernelToRun(FilterKernel::Vector), sse41 ? FilterKernel::Vector : FilterKernel::Portable);
  // The answer to this request may rank above Wide, hence the comparison by order; a plain request
  // for Wide must give just that.
  EXPECT_EQ(KernelToRun(FilterKernel::WideGuessing) >= FilterKernel::Wide, avx2);
  EXPECT_EQ(KernelToRun(FilterKernel::Wide) == FilterKernel::Wide, avx2);
#else
  // Without the vector build even this request comes down to the portable kernel.
  EXPECT_EQ(KernelToRun(FilterKernel::WideGuessing), FilterKernel::Portable);
#endif
}

}  // namespace
