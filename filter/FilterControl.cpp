#include "FilterControl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "FilterCoefficients.h"

namespace {

// base^r in extended precision, with the end points exact.
long double Power(long double base, long double r) {
  if (r == 0) return 1;
  if (r == 1) return base;
  return std::exp(r * std::log(base));
}

constexpr long double kBalanceBase = 3.16L;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string FilterControl::LevelText(double level) { return Format("%3.0f%%", level * 100); }

std::string FilterControl::AmountStepText(int position, int max) {
  // Five steps, 5 at the top; with Max 100 the steps change at 13, 38, 63, 88.
  return Format("%2d", 5 - (position + max / 8) / (max / 4));
}

std::string FilterControl::AmountPercentText(double amount) { return Format("%3.0f%%", amount * 100); }

std::string FilterControl::BalanceText(double bassShare, double trebleShare) {
  // Names the end that is cut and by how much.
  if (bassShare < trebleShare) return Format("L%4.0f%%", (bassShare - trebleShare) / trebleShare * 100);
  if (bassShare > trebleShare) return Format("H%4.0f%%", (trebleShare - bassShare) / bassShare * 100);
  return " ";
}

void FilterControl::Bind(const FilterControls& controls) {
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

FilterControl::SliderSettings FilterControl::FromSliders() const {
  SliderSettings settings;
  if (LevelSlider) {
    settings.Level = static_cast<double>(static_cast<long double>(LevelSlider->Max() - LevelSlider->Position()) /
                                         LevelSlider->Max());
  }
  if (AmountSlider) {
    const long double r =
        static_cast<long double>(AmountSlider->Max() - AmountSlider->Position()) / AmountSlider->Max();
    settings.Amount = static_cast<double>(Power(4, r) / 4 * 0.5L);
  }
  if (BalanceSlider) {
    const int position = BalanceSlider->Position();
    if (position < 0) {
      const long double r = static_cast<long double>(BalanceSlider->Min() - position) / BalanceSlider->Min();
      settings.BassShare = static_cast<double>(Power(kBalanceBase, r) / kBalanceBase);
    } else {
      const long double r = static_cast<long double>(BalanceSlider->Max() - position) / BalanceSlider->Max();
      settings.TrebleShare = static_cast<double>(Power(kBalanceBase, r) / kBalanceBase);
    }
  }
  return settings;
}

void FilterControl::ApplySliders() { ApplySettings(FromSliders()); }

void FilterControl::ApplySlidersAtLevel(double level) {
  SliderSettings settings = FromSliders();
  settings.Level = level;
  ApplySettings(settings);
}

void FilterControl::ApplySettings(const SliderSettings& s) {
  ApplyParameters(s.BassShare, s.TrebleShare, s.Amount, s.Level);
  ShowReadouts(s.BassShare, s.TrebleShare, s.Amount, s.Level);
}

void FilterControl::ApplyParameters(double bassShare, double trebleShare, double amount, double level) {
  if (FilterOff) amount = 0;
  SetParameters(bassShare, trebleShare, amount, level);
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
  if (!Source || !Source->Restart()) return false;
  const bool stereo = Source->ChannelCount() == 2;
  Filter.Reset();
  Stats.Clear();
  std::int16_t buffer[8192];
  int frames = 0;
  do {
    if (PumpMessages) PumpMessages();
    frames = Source->ReadSamples(buffer, 8191);
    if (stereo) {
      Filter.AnalyseStereo(buffer, frames, Stats);
    } else {
      Filter.AnalyseMono(buffer, frames, Stats);
    }
    progressBar.SetPosition(Source->Progress());
    if (stopRequested) return true;
  } while (frames > 0);
  ApplyScanResult();
  return true;
}

void FilterControl::ApplyScanResult() {
  const FilterCoefficients& c = Coefficients();
  // The targets are the sliders' settings with the filter on.
  Stats.BassGain = c.BassTarget;
  Stats.TrebleGain = c.TrebleTarget;
  Stats.EnhanceGain = c.EnhanceTarget;
  const Fix peak = Stats.EstimatePeak();
  const std::int32_t q = peak / 256;   // in 16-bit sample units
  const std::int32_t v = q + q / 512;  // with 1/512 of headroom
  SetInputLevel(v >= 32767 ? 32767.0 / v : 1.0);
}

void FilterControl::SetInputLevel(double level) {
  if (!LevelSlider) return;
  const long double max = LevelSlider->Max();
  LevelSlider->SetPosition(RoundHalfEven(max - level * max));
}
