// Pieces shared by the filter's block kernels (internal to the filter).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "EnhanceFilter.h"
#include "FilterCoefficients.h"
#include "FixedPoint.h"
#include "PeakStats.h"

// The filter's state held in locals for the length of a run, so the compiler
// keeps it in registers instead of reloading it through the filter object.
struct KernelState {
  Fix inGain, outGain, trebleGain, bassGain, enhanceGain;
  Fix coef, fast, slow, peak;
  Fix prevHigh[2], prevDiff[2], low1[2], low2[2], in[2], out[2];
};

// One gain's update within a zone, as min(max(gain + step, low), high).
struct ZoneRule {
  Fix step = 0;
  Fix low = INT_MIN;
  Fix high = INT_MAX;
};

// The adaptation both gains follow while the peak stays in [bandLow, bandHigh].
struct Zone {
  ZoneRule fast, slow;
  Fix bandLow = INT_MIN;
  Fix bandHigh = INT_MAX;
};

inline Fix Follow(Fix gain, const ZoneRule& rule) { return std::min(std::max(gain + rule.step, rule.low), rule.high); }

// Runs stereo frames [begin, count) of a block whose level and path gains
// have settled, with both channels in the lanes of one vector register.
// Same contract and same samples as the scalar kernel. Needs SSE4.1; the
// caller checks KernelToRun() first.
template <bool kUnity>
int RunZoneStereoVector(KernelState& state, const FilterCoefficients& c, const Zone& zone, std::int16_t* io, int begin,
                        int count, bool& clipped);

// The stereo analysis with both channels in the lanes of one register; the
// same records as the scalar analysis. Needs the vector kernel.
void AnalyseStereoVector(EnhanceFilter& f, const std::int16_t* frames, int count, PeakStats& stats);

// The same two for AVX2 processors; they need the wide kernel.
template <bool kUnity>
int RunZoneStereoVectorWide(KernelState& state, const FilterCoefficients& c, const Zone& zone, std::int16_t* io,
                            int begin, int count, bool& clipped);
void AnalyseStereoVectorWide(EnhanceFilter& f, const std::int16_t* frames, int count, PeakStats& stats);

// Two filters' stereo frames [begin, count) at once, each in its own zone,
// with the same samples and states as RunZoneStereoVector on each alone.
// Both must be in unity mode or neither. Stops after the first frame whose
// peak leaves its zone in either stream: that frame is complete in both
// except for their adaptations. Needs the wide kernel.
template <bool kUnity>
int RunZonePair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb, std::int16_t* ioB,
                int begin, int count, const FilterCoefficients& c, bool& clippedA, bool& clippedB);

// The same for two mono filters, each in one lane of an SSE register.
// Needs the wide kernel (its file is compiled for AVX2).
template <bool kUnity>
int RunZoneMonoPair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb,
                    std::int16_t* ioB, int begin, int count, const FilterCoefficients& c, bool& clippedA,
                    bool& clippedB);

// |a| < |b| without overflow at -2^31.
inline bool SmallerMagnitude(Fix a, Fix b) { return std::llabs(std::int64_t{a}) < std::llabs(std::int64_t{b}); }

// One analysed sample against the three records. The comparisons are
// strict, so among equal candidates the earliest one stays.
inline void OfferPeakCandidate(PeakStats& stats, const PeakSample& candidate) {
  if (SmallerMagnitude(stats.LowPeak.Low, candidate.Low)) stats.LowPeak = candidate;
  if (SmallerMagnitude(stats.HighPeak.SecondDiff, candidate.SecondDiff)) stats.HighPeak = candidate;
  if (SmallerMagnitude(stats.InPeak.In, candidate.In)) stats.InPeak = candidate;
}
