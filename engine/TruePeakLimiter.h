// A look-ahead limiter for 16-bit frames at 44100 Hz, mono or stereo, that
// raises them by a fixed gain and keeps their true peak (four times
// oversampled, as TruePeakMeter measures it) under a ceiling. The channels
// share one gain, so the stereo image stays. The gain falls to what the
// loudest peak within the look-ahead allows along a smooth S-shaped ramp
// that is done before the peak arrives, and rises again slowly, so that
// music keeps its shape rather than pumping. Frames leave Latency() frames
// later than they came in; Flush gives the last of them. While no peak
// comes near the ceiling, the frames leave exactly as they came, times the
// gain. No allocation after construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "TruePeak.h"

class TruePeakLimiter {
 public:
  // The length of each of the two smoothing stages of the falling gain.
  static constexpr int kRampFrames = 110;  // 2.5 ms
  // How far the gain looks ahead, and what the frames are delayed by: the
  // two ramps and the interpolation's own reach.
  static constexpr int Latency() { return 2 * kRampFrames - 2 + TruePeakMeter::kTaps / 2; }
  // Gain reduction that counts as limiting in LimitedShare (0.1 dB).
  static constexpr double kLimitingGain = 0.98855;

  // `ceilingDb` in dBTP, `gainDb` applied before the limiting.
  TruePeakLimiter(int channels, double ceilingDb, double gainDb);

  int Channels() const { return channels_; }
  double GainDb() const { return gainDb_; }
  // Takes `count` frames and writes to `out` the frames that are due, at
  // most `count`; returns how many.
  std::size_t Process(const std::int16_t* in, std::size_t count, std::int16_t* out);
  // Writes the frames still held (at most Latency()) and returns how many.
  std::size_t Flush(std::int16_t* out);
  // Back to the start, the figures too.
  void Reset();

  // The largest reduction of the gain so far, in dB (0 for none).
  double LargestReductionDb() const;
  // The share of the frames so far that were limited (0 to 1).
  double LimitedShare() const;

 private:
  static constexpr std::size_t kChunk = 256;  // frames detected at a time
  static constexpr int kHold = 2 * kRampFrames - 1;
  // The raw frames waiting: Latency() of them and a chunk.
  static constexpr std::size_t kDelay = 512;

  std::size_t Run(const std::int16_t* in, std::size_t count, std::int16_t* out, bool real);
  // Takes the peak (linear, full scale 1) about detected frame `frame` and
  // returns the gain for the frame leaving now.
  double Step(double peak, std::uint64_t frame);

  int channels_;
  double gainDb_;
  double gain_;     // linear
  double ceiling_;  // linear, a little under the one asked for
  double release_;  // the share of the way back to unity each frame goes
  // Per channel: kTaps - 1 frames of history, then the chunk.
  std::array<std::array<float, TruePeakMeter::kTaps - 1 + kChunk>, 2> samples_{};
  std::array<std::array<float, kChunk>, 2> between_{};
  std::array<std::int16_t, 2 * kDelay> delayed_{};
  std::uint64_t taken_ = 0;  // frames in, the flush's silence not counted
  std::uint64_t given_ = 0;  // frames out
  std::uint64_t seen_ = 0;   // frames detected, silence included
  float lastPeak_ = 0;
  // The running minimum of the needed gain over kHold frames: indices and
  // values, rising, in a ring.
  std::array<std::uint64_t, kHold + 1> minIndex_{};
  std::array<double, kHold + 1> minValue_{};
  std::size_t minFirst_ = 0;
  std::size_t minCount_ = 0;
  double released_ = 1;
  // The two moving averages.
  std::array<double, kRampFrames> first_{};
  std::array<double, kRampFrames> second_{};
  double firstSum_ = kRampFrames;
  double secondSum_ = kRampFrames;
  double lowestGain_ = 1;
  std::uint64_t limitedFrames_ = 0;
};
