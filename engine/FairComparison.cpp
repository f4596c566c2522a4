/*
 * Meters blocks on both sides of the filter and, while it is off, scales them by the last
 * difference. BeforeFilter goes first, since AfterFilter reads its meter.
 */
#include "FairComparison.h"

#include <algorithm>
#include <cmath>

FairComparison::FairComparison(int channels)
    : channels_(channels),
      input_(channels, LoudnessMeter::Extent::ShortTerm),
      output_(channels, LoudnessMeter::Extent::ShortTerm) {}

void FairComparison::Reset() {
  input_.Reset();
  output_.Reset();
  gainDb_ = 0;
  gainKnown_ = false;
}

void FairComparison::BeforeFilter(const std::int16_t* frames, int count) {
  input_.Add(frames, static_cast<std::size_t>(count));
}

void FairComparison::AfterFilter(std::int16_t* frames, int count, bool filterOn, double level) {
  if (filterOn) {
    // Filtered: how much louder than the level alone would make it.
    output_.Add(frames, static_cast<std::size_t>(count));
    const double filtered = output_.ShortTerm();
    // Input at -20 and level 0.5 give about -26; filtered at -23, the gain is 3 dB, a factor of
    // 1.41. The floor keeps zero out of the logarithm.
    const double plain = input_.ShortTerm() + 20 * std::log10(std::max(level, 1e-6));
    // In a quiet passage the last gain stays.
    if (filtered > -70 && plain > -70) {
      gainDb_ = filtered - plain;
      gainKnown_ = true;
    }
    return;
  }
  if (!gainKnown_) return;
  const double gain = std::pow(10.0, gainDb_ / 20);
  for (int i = 0; i < count * channels_; ++i) {
    // Clamped before narrowing, since a raised peak can exceed 16 bits.
    frames[i] = static_cast<std::int16_t>(std::clamp(std::lround(frames[i] * gain), -32768L, 32767L));
  }
}
