// Converting to a loudness goal: the input level before the filter is found
// by measuring the filtered output at trial levels, then the file is
// converted at the level found. The filter's limiter makes the output's
// loudness and true peak grow more slowly than the level, so the search
// steers by the slope it meets, within a bracket of levels known to be too
// low and too high. Where the true-peak ceiling holds the loudness below the
// goal, the level stays where the ceiling put it, and a gain with a
// true-peak limiter after the filter is searched for the same way; only then
// does the limiter touch the sound.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "EnhanceFilter.h"
#include "TruePeakLimiter.h"

namespace {

// Aimed tighter than the 0.1 LU promised, so the last pass need not be lucky.
constexpr double kTolerance = 0.05;
constexpr int kMaxPasses = 8;
// The level's range in dB: far below hearing to 30 dB of gain, which keeps
// a full-scale sample within an eighth of the filter's fixed-point range.
constexpr double kLowestDb = -40;
constexpr double kHighestDb = 30;

double Level(double decibels) { return std::pow(10.0, decibels / 20); }

// The limiter's gain: more than this would squash music flat (real music
// that the ceiling holds short needs a few dB).
constexpr double kHighestLimiterDb = 12;
constexpr int kMaxLimiterPasses = 6;
// Less loudness than this per dB of gain: the limiter takes back what the
// gain gives, and more gain would only distort.
constexpr double kLeastLimiterSlope = 0.1;

}  // namespace

double Engine::SearchLimiterGain(int channels, EnhanceFilter& filter, const LoudnessGoal& goal,
                                 const ConvertHooks& trial, const Loudness& unlimited, GoalReached& reached,
                                 TaskResult& result) {
  double gain = goal.Integrated - unlimited.Integrated;
  double lastGain = 0;
  double lastLoudness = unlimited.Integrated;
  double chosen = 0;  // the loudest gain that kept the goal
  reached.Measured = unlimited;
  for (int pass = 1; pass <= kMaxLimiterPasses; ++pass) {
    TruePeakLimiter limiter(channels, goal.TruePeakCeiling, gain);
    Loudness measured;
    result = Measure(channels, filter, trial, measured, &limiter);
    ++reached.Passes;
    if (!result.IsDone()) return chosen;
    if (measured.Integrated <= goal.Integrated + kTolerance && measured.Integrated > reached.Measured.Integrated) {
      chosen = gain;
      reached.Measured = measured;
    }
    const double slope = (measured.Integrated - lastLoudness) / (gain - lastGain);
    if (std::abs(measured.Integrated - goal.Integrated) <= kTolerance || slope < kLeastLimiterSlope) break;
    const double next =
        std::clamp(gain + (goal.Integrated - measured.Integrated) / std::min(slope, 1.0), 0.0, kHighestLimiterDb);
    if (std::abs(next - gain) < 0.005) break;
    lastGain = gain;
    lastLoudness = measured.Integrated;
    gain = next;
  }
  return chosen;
}

TaskResult Engine::ConvertToLoudness(const std::string& target, int channels, EnhanceFilter& filter,
                                     const FilterParameters& parameters, const LoudnessGoal& goal,
                                     const ConvertHooks& hooks, GoalReached& reached) {
  const auto atLevel = [&](double level) {
    filter.SetParameters(parameters.BassShare, parameters.TrebleShare, parameters.Amount, level);
  };
  // The trial passes write nothing: what clips in them is not the file's.
  ConvertHooks trial = hooks;
  trial.ReportOverflow = nullptr;
  const double sliderLevel = parameters.Level;
  double x = std::clamp(sliderLevel > 0 ? 20 * std::log10(sliderLevel) : kLowestDb, kLowestDb, kHighestDb);
  double low = -std::numeric_limits<double>::infinity();   // too quiet, within the ceiling
  double high = std::numeric_limits<double>::infinity();   // too loud, or past the ceiling
  double best = std::numeric_limits<double>::quiet_NaN();  // the loudest level that keeps the goal
  Loudness bestMeasured;                                   // what the pass at `best` measured
  bestMeasured.Integrated = -std::numeric_limits<double>::infinity();
  double lastX = std::numeric_limits<double>::quiet_NaN();
  Loudness last;
  reached = {};
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    atLevel(Level(x));
    Loudness measured;
    const TaskResult result = Measure(channels, filter, trial, measured);
    reached.Passes = pass;
    if (!result.IsDone()) return result;
    if (!measured.Valid) {
      return TaskResult::Failed({path_, "has no loudness to measure (silent, or shorter than 0.4 s)", {}});
    }
    const double headroom = goal.TruePeakCeiling - measured.TruePeak;
    const bool underCeiling = headroom >= 0;
    if (underCeiling && measured.Integrated <= goal.Integrated + kTolerance &&
        measured.Integrated > bestMeasured.Integrated) {
      best = x;
      bestMeasured = measured;
    }
    if (underCeiling && std::abs(measured.Integrated - goal.Integrated) <= kTolerance) break;
    // Just under the ceiling and still too quiet: as loud as the ceiling lets it be.
    if (underCeiling && headroom <= kTolerance && measured.Integrated < goal.Integrated) break;
    if (underCeiling && measured.Integrated < goal.Integrated && x >= kHighestDb) break;
    if (!underCeiling || measured.Integrated > goal.Integrated) {
      high = std::min(high, x);
    } else {
      low = std::max(low, x);
    }
    if (high - low < 0.01) break;
    // The next level: whichever of the loudness and the ceiling is met first,
    // by the slopes seen so far (the limiter flattens both as the level grows).
    double loudnessSlope = 1;
    double peakSlope = 1;
    if (!std::isnan(lastX) && std::abs(x - lastX) > 1e-6) {
      loudnessSlope = std::clamp((measured.Integrated - last.Integrated) / (x - lastX), 0.2, 1.5);
      peakSlope = std::clamp((measured.TruePeak - last.TruePeak) / (x - lastX), 0.2, 1.5);
    }
    double next =
        x + std::min((goal.Integrated - measured.Integrated) / loudnessSlope, (headroom - kTolerance / 2) / peakSlope);
    next = std::clamp(next, kLowestDb, kHighestDb);
    if (next <= low || next >= high) next = std::isfinite(low) && std::isfinite(high) ? (low + high) / 2 : next;
    if (next <= low || next >= high || next == x) break;
    lastX = x;
    last = measured;
    x = next;
  }
  // A level already measured gives the same samples again, so its
  // measurement is the file's; otherwise (nothing kept the goal, and the
  // quietest level tried is the nearest to it) the conversion measures.
  const bool measuredBefore = !std::isnan(best);
  if (!measuredBefore) best = std::isfinite(high) ? std::min(high, x) - 1 : x;
  reached.Level = Level(best);
  atLevel(reached.Level);
  const bool heldByCeiling =
      measuredBefore && bestMeasured.Integrated < goal.Integrated - 0.1 && best < kHighestDb - 0.01;
  if (heldByCeiling) {
    TaskResult searched = TaskResult::Done();
    const double gain = SearchLimiterGain(channels, filter, goal, trial, bestMeasured, reached, searched);
    if (!searched.IsDone()) return searched;
    if (gain > 0) {
      TruePeakLimiter limiter(channels, goal.TruePeakCeiling, gain);
      const TaskResult converted = Convert(target, channels, filter, hooks, nullptr, &limiter);
      reached.Limited = true;
      reached.LimiterGainDb = gain;
      reached.LargestReductionDb = limiter.LargestReductionDb();
      reached.LimitedShare = limiter.LimitedShare();
      reached.CeilingHolds = converted.IsDone() && reached.Measured.Integrated < goal.Integrated - 0.1;
      return converted;
    }
  }
  const TaskResult converted = Convert(target, channels, filter, hooks, measuredBefore ? nullptr : &reached.Measured);
  if (measuredBefore) reached.Measured = bestMeasured;
  const bool short_ = converted.IsDone() && reached.Measured.Integrated < goal.Integrated - 0.1;
  reached.GainHolds = short_ && best >= kHighestDb - 0.01;
  reached.CeilingHolds = short_ && !reached.GainHolds;
  return converted;
}
