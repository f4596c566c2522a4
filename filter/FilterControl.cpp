/*
 * Turns slider positions into filter parameters, pushes them into the filter and writes the
 * readout labels. Bind wires each slider present to ApplySliders, which recomputes all the
 * parameters on every change and passes them first to the filter, then to the labels. A level scan
 * runs the other way: it gathers peak statistics from Source and turns them into a level slider
 * position.
 */
#include "FilterControl.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "LevelScan.h"

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// An empty result makes ParametersFrom keep that parameter's default, so an absent level slider
// counts as level 0.5.
std::optional<SliderValue> ValueOf(const SliderControl* slider) {
  if (!slider) return std::nullopt;
  return SliderValue{slider->Min(), slider->Max(), slider->Position()};
}

}  // namespace

std::string FilterControl::LevelText(double level) { return Format("%3.0f%%", level * 100); }

// Integer division does the stepping: position 50 of 100 gives 5 - 62 / 25 = 3.
std::string FilterControl::AmountStepText(int position, int max) {
  // Five steps, 5 at the top; with Max 100 the steps change at 13, 38, 63, 88.
  return Format("%2d", 5 - (position + max / 8) / (max / 4));
}

std::string FilterControl::AmountPercentText(double amount) { return Format("%3.0f%%", amount * 100); }

// The larger share is the divisor, so shares of 0.5 and 1 read as L -50%.
std::string FilterControl::BalanceText(double bassShare, double trebleShare) {
  // Names the end that is cut and by how much.
  if (bassShare < trebleShare) return Format("L%4.0f%%", (bassShare - trebleShare) / trebleShare * 100);
  if (bassShare > trebleShare) return Format("H%4.0f%%", (trebleShare - bassShare) / bassShare * 100);
  return " ";
}

void FilterControl::Bind(const FilterControls& controls) {
  // ScanLevel returns false until a new source is set.
  Source = nullptr;
  Filter.Reset();
  LevelSlider = controls.LevelSlider;
  AmountSlider = controls.AmountSlider;
  BalanceSlider = controls.BalanceSlider;
  for (SliderControl* slider : {LevelSlider, AmountSlider, BalanceSlider}) {
    if (slider) slider->SetOnChange([this] { ApplySliders(); });
  }
  LevelLabel = controls.LevelLabel;
  AmountLabel = controls.AmountLabel;
  BalanceLabel = controls.BalanceLabel;
  ApplySliders();
}

FilterParameters FilterControl::FromSliders() const {
  return ParametersFrom(ValueOf(LevelSlider), ValueOf(AmountSlider), ValueOf(BalanceSlider));
}

void FilterControl::ApplySliders() {
  const FilterParameters p = FromSliders();
  ApplyParameters(p.BassShare, p.TrebleShare, p.Amount, p.Level);
  // The readouts get the amount before FilterOff zeroes it, so they keep showing the slider's
  // setting.
  ShowReadouts(p.BassShare, p.TrebleShare, p.Amount, p.Level);
}

void FilterControl::ApplyParameters(double bassShare, double trebleShare, double amount, double level) {
  if (FilterOff) amount = 0;
  Filter.SetParameters(bassShare, trebleShare, amount, level);
  if (ParametersApplied) ParametersApplied();
}

void FilterControl::ShowReadouts(double bassShare, double trebleShare, double amount, double level) {
  if (LevelLabel) LevelLabel->SetText(LevelText(level));
  if (AmountLabel) {
    AmountLabel->SetText(AmountSlider ? AmountStepText(AmountSlider->Position(), AmountSlider->Max())
                                      : AmountPercentText(amount));
  }
  if (BalanceLabel) BalanceLabel->SetText(BalanceText(bassShare, trebleShare));
}

void FilterControl::ResetFilter() { Filter.Reset(); }

bool FilterControl::ScanLevel(ProgressDisplay& progressBar, const bool& stopRequested) {
  if (!Source || !ScanPeaks(Filter, *Source, Stats, progressBar, stopRequested, PumpMessages)) return false;
  // The flag is a reference, read again here after the scan; a stopped scan still returns true but
  // leaves the slider alone.
  if (!stopRequested) ApplyScanResult();
  return true;
}

void FilterControl::ApplyScanResult() {
  // The targets are the sliders' settings with the filter on.
  SetInputLevel(LevelForPeaks(Stats, Filter.Targets));
}

void FilterControl::SetInputLevel(double level) {
  // Level 0.25 on a 0 to 100 slider gives position 75, since the top means full level.
  if (LevelSlider) LevelSlider->SetPosition(LevelPosition(level, *ValueOf(LevelSlider)));
}
