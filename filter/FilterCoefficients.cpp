#include "FilterCoefficients.h"

#include <cmath>
#include <limits>

namespace {

constexpr long double kScale = 16777216.0L;  // 2^24

}  // namespace

std::int32_t RoundHalfEven(long double value) {
  constexpr long double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr long double kHigh = std::numeric_limits<std::int32_t>::max();
  // nearbyint follows the current rounding mode, which nothing in this
  // program changes from round-to-nearest-even.
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= kLow)) return std::numeric_limits<std::int32_t>::min();  // NaN too
  if (rounded > kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

const FilterCoefficients& Coefficients() {
  static const FilterCoefficients record = DeriveCoefficients(44100);
  return record;
}

FilterCoefficients DeriveCoefficients(std::int32_t sampleRate) {
  FilterCoefficients c;
  c.SampleRate = sampleRate;
  // Evaluated left to right in extended precision, then rounded once.
  const long double rate = c.SampleRate;
  c.PeakDecay = RoundHalfEven(kScale / 64000.0L);
  c.FastDown = RoundHalfEven(kScale * 43.659L / rate);
  c.FastFloor = RoundHalfEven(kScale * 0.088L);
  c.FastHigh = RoundHalfEven(kScale * 0.91L / 16.0L);
  c.FastUp = RoundHalfEven(kScale * 0.328L / rate);
  c.FastCap = RoundHalfEven(kScale * 0.9L);
  c.FastLow = RoundHalfEven(kScale * 0.89L / 16.0L);
  c.SlowDown = RoundHalfEven(kScale / 0.94L / rate);
  c.SlowFloor = RoundHalfEven(kScale * 0.14L);
  c.SlowHigh = RoundHalfEven(kScale * 0.81L / 16.0L);
  c.SlowUp = RoundHalfEven(kScale * 0.0158L / rate);
  c.SlowCap = RoundHalfEven(kScale);
  c.SlowLow = RoundHalfEven(kScale * 0.79L / 16.0L);
  c.CoefSlope = RoundHalfEven(kScale * 3.0L / 148.0L / 4.0L);
  c.CoefBase = RoundHalfEven(kScale / 148.0L / 4.0L);
  c.BassWeight = 0.63095;
  c.TrebleWeight = 0.278005;
  return c;
}

namespace {

// A path strength below 0.02 is cut off; above it the path keeps a floor of
// 0.1 so a small share is still audible.
double PathStrength(double value) { return value < 0.02 ? 0.0 : value * 0.9 + 0.1; }

}  // namespace

FilterTargets TargetsFor(double bassShare, double trebleShare, double amount, double level,
                         const FilterCoefficients& c) {
  const double bass = PathStrength(bassShare * amount);
  const double treble = PathStrength(trebleShare * amount);
  // The input gain never drops below 1/16; the rest of a small level is
  // applied at the output, so quiet settings keep their resolution.
  double inGain = 0.0625;
  double outGain = level * 16;
  if (level > 0.0625) {
    inGain = level;
    outGain = 1.0;
  }
  const double bassScaled = bass * c.BassWeight;
  const double trebleScaled = treble * c.TrebleWeight;
  FilterTargets t;
  t.BassTarget = RoundHalfEven(kScale * bassScaled);
  t.TrebleTarget = RoundHalfEven(kScale * trebleScaled);
  t.EnhanceTarget = kFixOne;
  t.InGainTarget = RoundHalfEven(kScale * inGain);
  t.OutGainTarget = RoundHalfEven(kScale * outGain);
  return t;
}
