// Process-wide constants and gain targets of the enhancement filter.
//
// The constants are derived once for 44100 Hz the first time the record is
// used; afterwards only SetParameters writes the five targets. Everything
// runs on one thread, so the record has no lock.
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
  Fix InGainTarget = 0;
  Fix OutGainTarget = 0;
  Fix TrebleTarget = 0;
  Fix BassTarget = 0;
  Fix EnhanceTarget = 0;
  double BassWeight = 0;
  double TrebleWeight = 0;

  bool operator==(const FilterCoefficients&) const = default;
};

// The one record of the process, derived for 44100 Hz on first use.
FilterCoefficients& Coefficients();

// Fills the constants from Coefficients().SampleRate and puts the targets in
// their start state (level gains and path gains 1.0, enhancement 0).
void DeriveCoefficients();

// Turns the four control parameters into the five gain targets.
void SetParameters(double bassShare, double trebleShare, double amount, double level);

// When true, a filter reset starts the fast adaptive gain at 0 so that the
// enhancement fades in; when false it starts at 1.0.
extern bool SoftStart;

// Nearest integer, ties to even, saturated to the 32-bit range.
std::int32_t RoundHalfEven(long double value);
