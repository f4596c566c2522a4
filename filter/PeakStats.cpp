/*
 * Computes the filter's output for three kept samples with wrapping fixed-point steps and reports
 * the largest magnitude.
 */
#include "PeakStats.h"

#include <algorithm>
#include <cstdlib>

void PeakStats::Clear() {
  LowPeak = {};
  HighPeak = {};
  InPeak = {};
}

Fix PeakStats::EstimatePeak() const {
  std::int64_t largest = 0;
  for (const PeakSample* r : {&LowPeak, &HighPeak, &InPeak}) {
    const Fix enhancement =
        WrapAdd(FixMul(r->SecondDiff, TrebleGain), WrapScale(FixMul(r->Low, BassGain), 3));
    const Fix y = WrapSub(r->In, WrapScale(FixMul(enhancement, EnhanceGain), 16));
    // Taken in 64 bits so that the magnitude of -2^31 does not overflow.
    largest = std::max<std::int64_t>(largest, std::llabs(std::int64_t{y}));
  }
  // 2^31 does not fit the result, so it is capped at 2^31 - 1.
  return static_cast<Fix>(std::min<std::int64_t>(largest, INT32_MAX));
}
