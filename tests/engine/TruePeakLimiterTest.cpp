// The limiter alone: what passes it untouched, and that nothing passes its
// ceiling, between the samples either.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "TruePeak.h"
#include "TruePeakLimiter.h"

namespace {

// Everything through the limiter in blocks of `block` frames, then the flush.
std::vector<std::int16_t> Limited(TruePeakLimiter& limiter, const std::vector<std::int16_t>& in,
                                  std::size_t block = 1000) {
  const auto channels = static_cast<std::size_t>(limiter.Channels());
  std::vector<std::int16_t> out(in.size() + channels * TruePeakLimiter::Latency());
  std::size_t written = 0;
  for (std::size_t at = 0; at < in.size(); at += block * channels) {
    const std::size_t frames = std::min(block, (in.size() - at) / channels);
    written += limiter.Process(in.data() + at, frames, out.data() + written * channels);
  }
  written += limiter.Flush(out.data() + written * channels);
  out.resize(written * channels);
  return out;
}

double TruePeakDb(const std::vector<std::int16_t>& samples, int channels) {
  TruePeakMeter meter(channels);
  meter.Add(samples.data(), samples.size() / static_cast<std::size_t>(channels));
  return 20 * std::log10(meter.Peak());
}

// `frames` of a sine of `amplitude` (full scale 1) in every channel.
std::vector<std::int16_t> Sine(int channels, std::size_t frames, double frequency, double amplitude, double phase = 0) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    const double value = amplitude * 32767 * std::sin(2 * M_PI * frequency * double(i) / 44100 + phase);
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(value)));
  }
  return samples;
}

std::vector<std::int16_t> Joined(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TruePeakLimiter, ASteadyToneBelowTheCeilingPassesUntouchedSampleForSample) {
  for (const int channels : {1, 2}) {
    const std::vector<std::int16_t> tone = Sine(channels, 44100, 997, 0.5);
    for (const std::size_t block : {std::size_t{1}, std::size_t{100}, std::size_t{4096}}) {
      TruePeakLimiter limiter(channels, -1, 0);
      EXPECT_EQ(Limited(limiter, tone, block), tone) << channels << " channels, blocks of " << block;
      EXPECT_EQ(limiter.LargestReductionDb(), 0);
      EXPECT_EQ(limiter.LimitedShare(), 0);
    }
  }
}

struct BurstCase {
  const char* name;
  double ceilingDb;
  double gainDb;
  std::vector<std::int16_t> burst;  // stereo, after a second of quiet tone
};

class Bursts : public testing::TestWithParam<BurstCase> {};

// The true peak of what leaves, four times oversampled, stays at or under
// the ceiling, however sudden the burst and however much of its height
// lies between the samples.
TEST_P(Bursts, NeverPassTheCeilingBetweenTheSamples) {
  const BurstCase& c = GetParam();
  const std::vector<std::int16_t> in = Joined(Joined(Sine(2, 44100, 440, 0.1), c.burst), Sine(2, 44100, 440, 0.1));
  TruePeakLimiter limiter(2, c.ceilingDb, c.gainDb);
  const std::vector<std::int16_t> out = Limited(limiter, in);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_LE(TruePeakDb(out, 2), c.ceilingDb);
  EXPECT_GE(TruePeakDb(in, 2) + c.gainDb, c.ceilingDb + 0.5) << "the burst would have passed";
  EXPECT_GT(limiter.LargestReductionDb(), 0.5);
  EXPECT_GT(limiter.LimitedShare(), 0);
  EXPECT_LT(limiter.LimitedShare(), 0.5) << "the quiet tone around it is left alone";
}

std::vector<std::int16_t> Noise(std::size_t frames, double amplitude) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-amplitude * 32767, amplitude * 32767);
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < 2 * frames; ++i)
    samples.push_back(static_cast<std::int16_t>(std::lround(uniform(random))));
  return samples;
}

// A single full-scale sample in each channel, with quiet around it.
std::vector<std::int16_t> Click() {
  std::vector<std::int16_t> samples(2 * 200, 0);
  samples[200] = samples[201] = 32767;
  return samples;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Bursts,
    testing::Values(
        // A quarter of the rate at 45 degrees: the samples stand at 0.71 of the crests between them.
        BurstCase{"QuarterRateSineBetweenItsSamples", -1, 0, Sine(2, 4410, 11025, 1.0, M_PI / 4)},
        BurstCase{"RaisedSineToAlowCeiling", -6, 6, Sine(2, 4410, 1000, 0.9)},
        BurstCase{"SingleFullScaleClick", -1, 3, Click()}, BurstCase{"LoudNoiseRaised", -1, 10, Noise(22050, 1.0)}),
    [](const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

// A steady tone over the ceiling is lowered by the difference, and it is
// limited nearly all the time.
TEST(TruePeakLimiter, ReportsTheLargestReductionAndTheShareLimited) {
  TruePeakLimiter limiter(2, -1, 6);
  const std::vector<std::int16_t> out = Limited(limiter, Sine(2, 44100, 1000, 0.5));
  EXPECT_NEAR(limiter.LargestReductionDb(), 6 - 6.02 + 1 + 0.05, 0.1);
  EXPECT_GT(limiter.LimitedShare(), 0.99);
  EXPECT_LE(TruePeakDb(out, 2), -1);
}

TEST(TruePeakLimiter, AResetStartsAfresh) {
  TruePeakLimiter limiter(2, -1, 6);
  const std::vector<std::int16_t> in = Joined(Sine(2, 4410, 1000, 1.0), Sine(2, 4410, 300, 0.2));
  const std::vector<std::int16_t> first = Limited(limiter, in);
  limiter.Reset();
  EXPECT_EQ(limiter.LargestReductionDb(), 0);
  EXPECT_EQ(Limited(limiter, in), first);
}

}  // namespace
