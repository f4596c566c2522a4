// Converting to a loudness goal: the input level before the filter is found
// by measuring the filtered output at trial levels, then the file is
// converted at the level found. The filter's limiter makes the output's
// loudness and true peak grow more slowly than the level, so the search
// steers by the slope it meets, within a bracket of levels known to be too
// low and too high.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "FilterControl.h"

namespace {

// Aimed tighter than the 0.1 LU promised, so the last pass need not be lucky.
constexpr double kTolerance = 0.05;
constexpr int kMaxPasses = 8;
// The level's range in dB: far below hearing to 30 dB of gain, which keeps
// a full-scale sample within an eighth of the filter's fixed-point range.
constexpr double kLowestDb = -40;
constexpr double kHighestDb = 30;

double Level(double decibels) { return std::pow(10.0, decibels / 20); }

}  // namespace

TaskResult Engine::ConvertToLoudness(const std::string& target, int channels, FilterControl& control,
                                     const LoudnessGoal& goal, const ConvertHooks& hooks, GoalReached& reached) {
  const double sliderLevel = control.FromSliders().Level;
  double x = std::clamp(sliderLevel > 0 ? 20 * std::log10(sliderLevel) : kLowestDb, kLowestDb, kHighestDb);
  double low = -std::numeric_limits<double>::infinity();   // too quiet, within the ceiling
  double high = std::numeric_limits<double>::infinity();   // too loud, or past the ceiling
  double best = std::numeric_limits<double>::quiet_NaN();  // the loudest level that keeps the goal
  double bestLoudness = -std::numeric_limits<double>::infinity();
  double lastX = std::numeric_limits<double>::quiet_NaN();
  double lastLoudness = 0;
  reached = {};
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    control.ApplySlidersAtLevel(Level(x));
    Loudness measured;
    const TaskResult result = Measure(channels, control.Filter, hooks, measured);
    reached.Passes = pass;
    if (!result.IsDone()) return result;
    if (!measured.Valid) {
      return TaskResult::Failed({path_, "has no loudness to measure (silent, or shorter than 0.4 s)", {}});
    }
    const bool underCeiling = measured.TruePeak <= goal.TruePeakCeiling;
    if (underCeiling && measured.Integrated <= goal.Integrated + kTolerance && measured.Integrated > bestLoudness) {
      best = x;
      bestLoudness = measured.Integrated;
    }
    if (underCeiling && std::abs(measured.Integrated - goal.Integrated) <= kTolerance) break;
    if (!underCeiling || measured.Integrated > goal.Integrated) {
      high = std::min(high, x);
    } else {
      low = std::max(low, x);
    }
    if (high - low < 0.01) break;
    // The next level: by the slope seen so far toward the goal's loudness,
    // or down by the excess when past the ceiling.
    double slope = 1;
    if (!std::isnan(lastX) && std::abs(x - lastX) > 1e-6) {
      slope = std::clamp((measured.Integrated - lastLoudness) / (x - lastX), 0.2, 1.5);
    }
    double next = underCeiling ? x + (goal.Integrated - measured.Integrated) / slope
                               : x - (measured.TruePeak - goal.TruePeakCeiling) / slope - 0.01;
    next = std::clamp(next, kLowestDb, kHighestDb);
    if (next <= low || next >= high) next = std::isfinite(low) && std::isfinite(high) ? (low + high) / 2 : next;
    if (next <= low || next >= high || next == x) break;
    lastX = x;
    lastLoudness = measured.Integrated;
    x = next;
  }
  // Nothing kept the goal: the quietest level tried is the nearest to it.
  if (std::isnan(best)) best = std::isfinite(high) ? std::min(high, x) - 1 : x;
  reached.Level = Level(best);
  control.ApplySlidersAtLevel(reached.Level);
  const TaskResult converted = Convert(target, channels, control.Filter, hooks, &reached.Measured);
  const bool short_ = converted.IsDone() && reached.Measured.Integrated < goal.Integrated - 0.1;
  reached.GainHolds = short_ && best >= kHighestDb - 0.01;
  reached.CeilingHolds = short_ && !reached.GainHolds;
  return converted;
}
