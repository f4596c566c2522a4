// The automatic level scan: the whole source through the filter's analysis,
// and the input level its worst-case samples allow.
#pragma once

#include <functional>

#include "ControlInterfaces.h"
#include "EnhanceFilter.h"
#include "PeakStats.h"

// Rewinds `source`, resets `filter`, clears `stats` and analyses every block
// into them, running `pump` before each read and moving `progress` after
// it. Returns early, the stats incomplete, as soon as `stop` is true after a
// block. False, with nothing read, when the source cannot be rewound.
bool ScanPeaks(EnhanceFilter& filter, ScanSource& source, PeakStats& stats, ProgressDisplay& progress, const bool& stop,
               const std::function<void()>& pump);

// The highest input level at which the worst-case samples of `stats`, with
// the gains of `targets` (copied into the stats), stay below full scale;
// 1.0 when they do at unity.
double LevelForPeaks(PeakStats& stats, const FilterTargets& targets);
