// The picture of what playback hears: the spectrum of the newest frames a
// HeardTap holds, as heard and as they came in before the filter, on bands
// spaced evenly in log frequency. A band rises at once and falls slowly, so
// that a slider's effect shows at the next refresh while the picture does
// not flicker.
//
// Lives on one thread (the window's), which also plans its transform.
// Refreshing allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "HeardTap.h"
#include "SpectrumAnalyzer.h"

class HeardSpectrum {
 public:
  // About 93 ms at 44100 Hz: 11 Hz between bins, fine enough for the bass.
  static constexpr int kFrames = 4096;
  // How far a band falls per refresh when the sound in it goes: 45 dB a
  // second at the window's 20 refreshes a second.
  static constexpr float kFallDecibels = 2.25f;

  HeardSpectrum(const HeardTap& tap, int bands, double sampleRate);

  // Takes the tap's newest frames, when new ones came since the last
  // refresh; false when none did (the picture stays as it was).
  bool Refresh();
  // Nothing heard since: no picture until the next refresh with new frames.
  void Forget();
  void SetSampleRate(double sampleRate) { analyzer_.SetSampleRate(sampleRate); }

  bool HasPicture() const { return hasPicture_; }
  // The level of each band in dB against full scale (see SpectrumAnalyzer).
  const std::vector<float>& Heard() const { return heard_; }
  const std::vector<float>& Incoming() const { return incoming_; }
  // The source frame after the newest one pictured.
  std::int64_t EndFrame() const { return endFrame_; }

 private:
  // The fresh levels of `samples` on the bands, into `shown`.
  void Picture(const std::vector<float>& samples, std::vector<float>& shown);

  const HeardTap& tap_;
  SpectrumAnalyzer analyzer_;
  std::vector<float> heardSamples_;
  std::vector<float> incomingSamples_;
  std::vector<float> bands_;
  std::vector<float> heard_;
  std::vector<float> incoming_;
  std::uint64_t seen_ = 0;
  bool hasPicture_ = false;
  std::int64_t endFrame_ = 0;
};
