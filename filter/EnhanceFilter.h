// The Tesvia Filter: a per-sample 8.24 fixed-point enhancer.
//
// Subtracts a scaled sum of a twice low-passed bass term and a second
// difference treble term from the signal, with two adaptive gains that pull
// the enhancement back when the output peak grows. Works in place on 16-bit
// mono or interleaved stereo blocks; the state runs on from block to block.
// Two implementations that follow the same steps produce identical samples,
// so every operation order here matters.
#pragma once

#include <cstdint>
#include <utility>

#include "FilterCoefficients.h"
#include "FixedPoint.h"
#include "PeakStats.h"

// The fastest way a filter may run. It runs the fastest of these that the
// build and the processor have; every choice gives the same samples.
enum class FilterKernel {
  Portable,      // plain C++, on every processor
  Vector,        // a stereo frame's two channels in one SSE4.1 register
  Wide,          // the same in AVX2
  WideGuessing,  // Wide, and a conversion filters a guess of its next
                 // stretch beside each one (two filters in one register)
};

struct ChannelRegisters {
  Fix In = 0;        // current input, sample x 256 (x InGain when processing)
  Fix PrevHigh = 0;  // previous high-path input
  Fix PrevDiff = 0;  // previous first difference of the high path
  Fix Low1 = 0;      // first low-pass stage
  Fix Low2 = 0;      // second low-pass stage
  Fix Out = 0;       // output before OutGain

  bool operator==(const ChannelRegisters&) const = default;
};

class EnhanceFilter {
 public:
  // All state zero, not yet reset; the constants of the processing rate.
  EnhanceFilter() = default;
  explicit EnhanceFilter(const FilterCoefficients& coefficients) : coefficients_(&coefficients) {}

  // ---- Settings, each filter's own ----
  FilterTargets Targets;
  // When true, a reset starts the fast adaptive gain at 0 so that the
  // enhancement fades in; when false it starts at 1.0.
  bool SoftStart = false;
  FilterKernel Kernel = FilterKernel::WideGuessing;
  // The constants, shared read-only with every filter at the same rate.
  const FilterCoefficients& CoefficientRecord() const { return *coefficients_; }
  // Sets the targets four control parameters give; the gains glide there.
  void SetParameters(double bassShare, double trebleShare, double amount, double level);

  // ---- State ----
  // Gains that glide toward their targets.
  Fix InGain = 0;
  Fix OutGain = 0;
  Fix TrebleGain = 0;
  Fix BassGain = 0;
  Fix EnhanceGain = 0;
  Fix LowpassCoef = 0;
  // Adaptive gains driven by OutputPeak.
  Fix FastGain = 0;
  Fix SlowGain = 0;
  Fix OutputPeak = 0;           // decaying peak of the positive output, divided by 16
  ChannelRegisters Channel[2];  // left (or mono), right

  // Start state: gains copied from their targets, registers cleared, the fast
  // gain at 0 or 1.0 depending on SoftStart. The settings stay.
  void Reset();

  // Process `count` samples / frames in place. True when an output sample had
  // to be clipped to the 16-bit range. A count of 0 or less does nothing.
  bool ProcessMono(std::int16_t* samples, int count);
  bool ProcessStereo(std::int16_t* frames, int count);
  // Either of the two, by `channels` (1 or 2).
  bool Process(std::int16_t* io, int count, int channels);

  // Two filters in the same state and with the same settings turn the same
  // input into the same output, from here on.
  bool operator==(const EnhanceFilter&) const = default;

  // Collect the level scan's worst-case samples without changing the block,
  // the gains or the peak. Always false.
  bool AnalyseMono(const std::int16_t* samples, int count, PeakStats& stats);
  bool AnalyseStereo(const std::int16_t* frames, int count, PeakStats& stats);

 private:
  const FilterCoefficients* coefficients_ = &Coefficients();
};

// Two filters over `count` frames of 1 or 2 channels each, `a` in place on
// ioA and `b` on ioB: the same samples and states as a.Process(ioA, count,
// channels) and b.Process(ioB, count, channels), in less time than the two
// take one after the other where both may run the wide kernel.
// Returns their clip flags.
std::pair<bool, bool> ProcessPair(EnhanceFilter& a, std::int16_t* ioA, EnhanceFilter& b, std::int16_t* ioB, int count,
                                  int channels);
// True where ProcessPair runs `filter` together with a copy of itself;
// elsewhere it runs the two one after the other.
bool PairsRunTogether(const EnhanceFilter& filter);

// The fastest of the kernels up to `choice` that this build and processor
// run.
FilterKernel KernelToRun(FilterKernel choice);
