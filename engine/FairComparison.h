// A fair comparison of the filtered and the plain sound: while the filter
// is on, the sound before it and after it are metered over the last three
// seconds; with it off, playback is raised or lowered by the difference last
// seen, so that switching the filter compares tone, not loudness.
#pragma once

#include <cstdint>

#include "LoudnessMeter.h"

class FairComparison {
 public:
  explicit FairComparison(int channels);

  // As new: nothing metered, no gain known.
  void Reset();

  // Each block before the filter, whether it is on or off.
  void BeforeFilter(const std::int16_t* frames, int count);
  // The same block after the filter. `level` is the input level the
  // controls set (1 is unity), which the plain sound is measured at.
  void AfterFilter(std::int16_t* frames, int count, bool filterOn, double level);

 private:
  int channels_;
  LoudnessMeter input_;
  LoudnessMeter output_;
  double gainDb_ = 0;
  bool gainKnown_ = false;
};
