// Worst-case samples collected by the level scan, and the peak estimate
// made from them.
#pragma once

#include "FixedPoint.h"

// One analysed sample: its second difference, its twice low-passed value and
// its raw value, all in 8.24.
struct PeakSample {
  Fix SecondDiff = 0;
  Fix Low = 0;
  Fix In = 0;
};

struct PeakStats {
  PeakSample LowPeak;   // largest |Low|
  PeakSample HighPeak;  // largest |SecondDiff|
  PeakSample InPeak;    // largest |In|
  Fix BassGain = 0;
  Fix TrebleGain = 0;
  Fix EnhanceGain = 0;

  // Clears the three samples; the gains stay as they are.
  void Clear();

  // The largest absolute filter output the three samples would produce with
  // the stored gains and both adaptive gains at 1.0.
  Fix EstimatePeak() const;
};
