// The enhancement filter's constants and the gain targets its controls set.
//
// The constants depend only on the sample rate: they are derived once and
// shared read-only by every filter. The targets belong to each filter
// (EnhanceFilter::Targets), so that filters working side by side, on one
// thread or on several, never see each other's settings.
#pragma once

#include "FixedPoint.h"

struct FilterCoefficients {
  std::int32_t SampleRate = 44100;
  Fix PeakDecay = 0;
  Fix FastDown = 0;
  Fix FastFloor = 0;
  Fix FastHigh = 0;
  Fix FastUp = 0;
  Fix FastCap = 0;
  Fix FastLow = 0;
  Fix SlowDown = 0;
  Fix SlowFloor = 0;
  Fix SlowHigh = 0;
  Fix SlowUp = 0;
  Fix SlowCap = 0;
  Fix SlowLow = 0;
  Fix CoefSlope = 0;
  Fix CoefBase = 0;
  double BassWeight = 0;
  double TrebleWeight = 0;

  bool operator==(const FilterCoefficients&) const = default;
};

// The constants for `sampleRate`.
FilterCoefficients DeriveCoefficients(std::int32_t sampleRate);

// The record for the processing rate, 44100 Hz: derived on first use (from
// any thread) and the same object for every caller afterwards.
const FilterCoefficients& Coefficients();

// Where a filter's five gains glide to. The start state has unity level
// and path gains and no enhancement.
struct FilterTargets {
  Fix InGainTarget = kFixOne;
  Fix OutGainTarget = kFixOne;
  Fix TrebleTarget = kFixOne;
  Fix BassTarget = kFixOne;
  Fix EnhanceTarget = 0;

  bool operator==(const FilterTargets&) const = default;
};

// The targets four control parameters give under the weights of `c`.
FilterTargets TargetsFor(double bassShare, double trebleShare, double amount, double level,
                         const FilterCoefficients& c = Coefficients());

// Nearest integer, ties to even, saturated to the 32-bit range.
std::int32_t RoundHalfEven(long double value);
