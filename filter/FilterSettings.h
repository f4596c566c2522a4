// The filter's settings as plain values: the positions of the three sliders
// and the switch turned into the filter's four parameters, and a level
// turned back into a position. The window's controls and ruvowf-cli's
// options both go through these, so one setting gives the same filter in
// both.
#pragma once

#include <optional>

// The four parameters the controls give the filter (see TargetsFor).
struct FilterParameters {
  double BassShare = 1.0;
  double TrebleShare = 1.0;
  double Amount = 0.5;
  double Level = 0.5;
};

// A slider's range and position; Min is its top end.
struct SliderValue {
  int Min = 0;
  int Max = 100;
  int Position = 0;
};

// The ranges of the window's three sliders, which ruvowf-cli's options
// follow: level and amount 0 (top) to 100, balance -100 (treble end) to 100.
constexpr SliderValue kLevelSlider{0, 100, 50};
constexpr SliderValue kAmountSlider{0, 100, 50};
constexpr SliderValue kBalanceSlider{-100, 100, 0};

// `range` at `position`.
constexpr SliderValue At(SliderValue range, int position) { return {range.Min, range.Max, position}; }

// What three sliders set. An absent slider gives its parameter's default.
// The level and balance sliders' Max (and a negative Min) must not be 0.
FilterParameters ParametersFrom(std::optional<SliderValue> level, std::optional<SliderValue> amount,
                                std::optional<SliderValue> balance);

// With the switch off the filter keeps level and balance but no amount.
FilterParameters Switched(FilterParameters parameters, bool filterOff);

// The position of a level slider of `range` that gives `level`: the nearest,
// ties to even, kept within the range.
int LevelPosition(double level, SliderValue range);
