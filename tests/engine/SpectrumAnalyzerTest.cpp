// The spectrum of a sine: its peak in the bin of its frequency, at its level
// in dB against full scale, and on the log-frequency band of its frequency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "SpectrumAnalyzer.h"

namespace {

constexpr int kFrames = 4096;
constexpr double kRate = 44100;

std::vector<float> Sine(double hz, double decibels) {
  const double amplitude = std::pow(10.0, decibels / 20);
  std::vector<float> samples(kFrames);
  for (int i = 0; i < kFrames; ++i)
    samples[std::size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
  return samples;
}

std::vector<float> Levels(const SpectrumAnalyzer& analyzer) {
  std::vector<float> levels(std::size_t(analyzer.Bins()));
  for (int k = 0; k < analyzer.Bins(); ++k) levels[std::size_t(k)] = analyzer.Decibels(k);
  return levels;
}

struct SineCase {
  const char* Name;
  double Hz;
  double Decibels;
  int PeakBin;
  double Tolerance;  // dB; off a bin's centre, the window loses up to 1.42 dB
};

class SpectrumOfASine : public testing::TestWithParam<SineCase> {};

TEST_P(SpectrumOfASine, PeaksInItsBinAtItsLevel) {
  const SineCase& c = GetParam();
  SpectrumAnalyzer analyzer(kFrames, kRate);
  analyzer.Analyze(Sine(c.Hz, c.Decibels).data());
  const std::vector<float> bins = Levels(analyzer);
  const auto peak = std::max_element(bins.begin(), bins.end());
  EXPECT_EQ(peak - bins.begin(), c.PeakBin);
  EXPECT_NEAR(*peak, c.Decibels, c.Tolerance);
}

// Bin k lies at k * 44100 / 4096 Hz, about 10.77 Hz apart.
INSTANTIATE_TEST_SUITE_P(Sines, SpectrumOfASine,
                         testing::Values(SineCase{"FullScaleOnBin93", 93 * kRate / kFrames, 0, 93, 0.01},
                                         SineCase{"Minus20OnBin10", 10 * kRate / kFrames, -20, 10, 0.01},
                                         SineCase{"Minus60OnBin1500", 1500 * kRate / kFrames, -60, 1500, 0.01},
                                         SineCase{"Minus6At1kHz", 1000, -6, 93, 1.5},
                                         SineCase{"Minus40At15kHz", 15000, -40, 1393, 1.5}),
                         [](const testing::TestParamInfo<SineCase>& info) { return info.param.Name; });

TEST(SpectrumAnalyzerTest, SilenceReadsTheFloorEverywhere) {
  SpectrumAnalyzer analyzer(kFrames, kRate);
  analyzer.Analyze(std::vector<float>(kFrames).data());
  const std::vector<float> bins = Levels(analyzer);
  EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](float d) { return d == SpectrumAnalyzer::kFloorDecibels; }));
}

TEST(SpectrumAnalyzerTest, BandsRunInLogFrequencyFrom20HzTo20kHz) {
  constexpr int kBands = 90;  // 30 a decade
  EXPECT_EQ(SpectrumAnalyzer::BandOf(20, kBands), 0);
  EXPECT_EQ(SpectrumAnalyzer::BandOf(200.5, kBands), 30);
  EXPECT_EQ(SpectrumAnalyzer::BandOf(2001, kBands), 60);
  EXPECT_EQ(SpectrumAnalyzer::BandOf(19999, kBands), kBands - 1);
  EXPECT_LT(SpectrumAnalyzer::BandOf(19, kBands), 0);
  EXPECT_GE(SpectrumAnalyzer::BandOf(20001, kBands), kBands);
  EXPECT_NEAR(SpectrumAnalyzer::BandHz(-0.5, kBands), 20, 1e-9);
  EXPECT_NEAR(SpectrumAnalyzer::BandHz(kBands - 0.5, kBands), 20000, 1e-6);
}

TEST(SpectrumAnalyzerTest, ASineLoudestOnItsBandAtItsLevelAlsoWhereBandsAreNarrowerThanBins) {
  constexpr int kBands = 120;
  SpectrumAnalyzer analyzer(kFrames, kRate);
  std::vector<float> bands(kBands);
  for (const double hz : {40 * kRate / kFrames, 1000 * kRate / kFrames, 12000.0}) {
    analyzer.Analyze(Sine(hz, -12).data());
    analyzer.ToBands(bands.data(), kBands);
    const auto loudest = std::max_element(bands.begin(), bands.end());
    EXPECT_EQ(loudest - bands.begin(), SpectrumAnalyzer::BandOf(hz, kBands)) << hz << " Hz";
    EXPECT_NEAR(*loudest, -12, 1.5) << hz << " Hz";
  }
  // Below about 200 Hz a band is narrower than a bin: none of them is left
  // at the floor under a sine there.
  analyzer.Analyze(Sine(25, -12).data());
  analyzer.ToBands(bands.data(), kBands);
  EXPECT_GT(*std::min_element(bands.begin(), bands.begin() + 20), SpectrumAnalyzer::kFloorDecibels);
}

}  // namespace
