// The true peak of 16-bit frames at 44100 Hz: the highest magnitude of the
// signal four times oversampled, as BS.1770 asks, through the same 49-tap
// Hann-windowed sinc that libebur128 uses. Of each input sample's four
// oversampled values one is the sample itself; the other three are
// computed, sixteen samples at a time, and only where the samples are loud
// enough to raise the peak found so far.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TruePeakMeter {
 public:
  static constexpr int kTaps = 12;           // per phase
  static constexpr std::size_t kGroup = 16;  // samples the kernel takes at a time

  explicit TruePeakMeter(int channels);
  // Frames of the constructor's channels.
  void Add(const std::int16_t* frames, std::size_t count);
  // Linear, 1.0 at full scale; 0 before any sound.
  double Peak() const;
  void Reset();

 private:
  static constexpr std::size_t kMaxFrames = 4096;  // one channel's, at a time
  void AddPart(const std::int16_t* frames, std::size_t count);

  int channels_;
  // Per channel: the kTaps - 1 samples before the part, then the part,
  // where the kernel reads it.
  std::array<std::array<float, kTaps - 1 + kMaxFrames>, 2> samples_{};
  // The largest magnitude of the history, then of each group, of both
  // channels.
  std::array<std::int32_t, 1 + kMaxFrames / kGroup> groupPeaks_{};
  float peak_ = 0;               // between the samples
  std::int32_t samplePeak_ = 0;  // of the samples themselves
};

// The highest |value| of the three computed phases for input frames
// [0, count) of `x`, a single channel whose kTaps - 1 earlier samples sit
// before x[0]; or less, but then no more than `floor`. groupPeaks[0] is the
// largest magnitude of the earlier samples and groupPeaks[g] that of the
// g-th group of kGroup samples, times 32768. Exposed for the tests, which
// compare it with the plain form, which computes everything.
float BetweenSamplePeak(const float* x, std::size_t count, const std::int32_t* groupPeaks, float floor);
float BetweenSamplePeakPortable(const float* x, std::size_t count);
// For each input frame i in [0, count) of `x`, laid out as for
// BetweenSamplePeak: the largest |value| of the three computed phases there,
// which lie between x[i - kTaps / 2] and the sample after it.
void BetweenSamplePeaks(const float* x, std::size_t count, float* peaks);
