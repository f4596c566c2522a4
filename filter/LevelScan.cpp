/*
 * Collects worst-case samples over a whole source and then turns them into one input level, so
 * ScanPeaks has to fill the stats before LevelForPeaks reads them.
 */
#include "LevelScan.h"

#include <cstdint>

bool ScanPeaks(EnhanceFilter& filter, ScanSource& source, PeakStats& stats, ProgressDisplay& progress, const bool& stop,
               const std::function<void()>& pump) {
  if (!source.Restart()) return false;
  const bool stereo = source.ChannelCount() == 2;
  filter.Reset();
  stats.Clear();
  std::int16_t buffer[8192];
  int frames = 0;
  do {
    if (pump) pump();
    frames = source.ReadSamples(buffer, 8191);
    if (stereo) {
      filter.AnalyseStereo(buffer, frames, stats);
    } else {
      filter.AnalyseMono(buffer, frames, stats);
    }
    progress.SetPosition(source.Progress());
    // A stopped scan also returns true, so the caller has to look at `stop` itself.
    if (stop) return true;
  } while (frames > 0);
  return true;
}

double LevelForPeaks(PeakStats& stats, const FilterTargets& targets) {
  stats.BassGain = targets.BassTarget;
  stats.TrebleGain = targets.TrebleTarget;
  stats.EnhanceGain = targets.EnhanceTarget;
  const Fix peak = stats.EstimatePeak();
  const std::int32_t q = peak / 256;   // in 16-bit sample units
  // For q = 40000, v is 40000 + 78 = 40078 and the level 32767 / 40078, about 0.818.
  const std::int32_t v = q + q / 512;  // with 1/512 of headroom
  return v >= 32767 ? 32767.0 / v : 1.0;
}
