// Binds the three sliders and their readouts to the enhancement filter and
// runs the automatic level scan.
//
// The controls are referenced, not owned; any of them may be absent, in
// which case its value falls back to a fixed default and its readout is
// skipped. The amount slider's Max must be at least 4, and the level and
// balance sliders' Max (and Min when negative) must not be 0.
#pragma once

#include <functional>
#include <string>

#include "ControlInterfaces.h"
#include "EnhanceFilter.h"
#include "FilterSettings.h"
#include "PeakStats.h"

// The controls the filter follows; null where the window has none.
struct FilterControls {
  SliderControl* LevelSlider = nullptr;
  SliderControl* AmountSlider = nullptr;
  SliderControl* BalanceSlider = nullptr;
  TextLabel* LevelLabel = nullptr;
  TextLabel* AmountLabel = nullptr;
  TextLabel* BalanceLabel = nullptr;
};

class FilterControl {
 public:
  FilterControl() = default;
  // The sliders' change handlers point back at this object.
  FilterControl(const FilterControl&) = delete;
  FilterControl& operator=(const FilterControl&) = delete;

  bool FilterOff = false;  // amount forced to 0; level and balance still apply
  EnhanceFilter Filter;
  TextLabel* LevelLabel = nullptr;
  TextLabel* AmountLabel = nullptr;
  TextLabel* BalanceLabel = nullptr;
  SliderControl* LevelSlider = nullptr;
  SliderControl* AmountSlider = nullptr;
  SliderControl* BalanceSlider = nullptr;
  PeakStats Stats;
  ScanSource* Source = nullptr;

  // Lets pending window events run between the blocks of a scan.
  std::function<void()> PumpMessages;
  // Told after every change of the filter's settings, for a copy of the
  // filter that plays elsewhere.
  std::function<void()> ParametersApplied;

  // Takes the controls, hooks the sliders' change handlers, resets the
  // filter and applies the sliders.
  void Bind(const FilterControls& controls);

  // What the sliders set: defaults stand in for absent sliders.
  FilterParameters FromSliders() const;
  // The same with the switch applied: what the filter gets.
  FilterParameters Parameters() const { return Switched(FromSliders(), FilterOff); }
  void ApplySliders();
  void ApplyParameters(double bassShare, double trebleShare, double amount, double level);
  void ShowReadouts(double bassShare, double trebleShare, double amount, double level);
  void ResetFilter();

  // Reads the whole source once and, unless `stopRequested` becomes true
  // while it runs, moves the level slider to the level it finds. False,
  // with nothing read and the slider untouched, when the source cannot be
  // rewound.
  bool ScanLevel(ProgressDisplay& progressBar, const bool& stopRequested);
  // Moves the level slider to the level the last scan's statistics allow
  // with the filter's current targets.
  void ApplyScanResult();
  void SetInputLevel(double level);

  // The three readout texts, as the labels show them.
  static std::string LevelText(double level);
  static std::string AmountStepText(int position, int max);
  static std::string AmountPercentText(double amount);
  static std::string BalanceText(double bassShare, double trebleShare);
};
