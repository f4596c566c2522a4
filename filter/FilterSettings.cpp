#include "FilterSettings.h"

#include <algorithm>
#include <cmath>

#include "FilterCoefficients.h"

namespace {

// base^r in extended precision, with the end points exact.
long double Power(long double base, long double r) {
  if (r == 0) return 1;
  if (r == 1) return base;
  return std::exp(r * std::log(base));
}

constexpr long double kBalanceBase = 3.16L;

// How far from the end `end` the slider stands, 0 there to 1 at position 0.
long double FromEnd(const SliderValue& slider, int end) {
  return static_cast<long double>(end - slider.Position) / end;
}

}  // namespace

FilterParameters ParametersFrom(std::optional<SliderValue> level, std::optional<SliderValue> amount,
                                std::optional<SliderValue> balance) {
  FilterParameters p;
  if (level) p.Level = static_cast<double>(FromEnd(*level, level->Max));
  if (amount) p.Amount = static_cast<double>(Power(4, FromEnd(*amount, amount->Max)) / 4 * 0.5L);
  if (balance) {
    // Up (toward Min, the treble end) cuts the bass path, down the treble
    // path, each to 1/3.16 of its strength at the end.
    if (balance->Position < 0) {
      p.BassShare = static_cast<double>(Power(kBalanceBase, FromEnd(*balance, balance->Min)) / kBalanceBase);
    } else {
      p.TrebleShare = static_cast<double>(Power(kBalanceBase, FromEnd(*balance, balance->Max)) / kBalanceBase);
    }
  }
  return p;
}

FilterParameters Switched(FilterParameters parameters, bool filterOff) {
  if (filterOff) parameters.Amount = 0;
  return parameters;
}

int LevelPosition(double level, SliderValue range) {
  const long double max = range.Max;
  return std::clamp(RoundHalfEven(max - level * max), range.Min, range.Max);
}
