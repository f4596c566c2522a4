// The spectrum of a stretch of sound: a Hann window, one real transform,
// the level of each bin in dB against full scale (a sine of amplitude 1 on
// a bin's centre reads 0 dB there), and those levels gathered onto bands
// spaced evenly in log frequency from 20 Hz to 20 kHz.
//
// The transform is planned once, at construction; planning is not
// thread-safe, so analyzers are made on one thread (the window's). Analyze
// and ToBands allocate nothing.
#pragma once

#include <memory>
#include <vector>

class SpectrumAnalyzer {
 public:
  static constexpr double kLowestHz = 20;
  static constexpr double kHighestHz = 20000;
  // Bins quieter than this read as this.
  static constexpr float kFloorDecibels = -140;

  // Transforms of `frames` samples (even) of sound at `sampleRate`.
  SpectrumAnalyzer(int frames, double sampleRate);
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  int Frames() const { return frames_; }
  int Bins() const { return frames_ / 2 + 1; }
  double BinHz() const { return sampleRate_ / frames_; }
  // The sound's rate may change between files; the plan does not depend on it.
  void SetSampleRate(double sampleRate) { sampleRate_ = sampleRate; }

  // Takes the spectrum of `samples`: Frames() of them, -1 to 1.
  void Analyze(const float* samples);
  // The level of bin `bin` (0 to Bins() - 1) of the spectrum taken.
  float Decibels(int bin) const { return ToDecibels(power_[std::size_t(bin)]); }

  // The centre frequency of band `band` of `bands`.
  static double BandHz(double band, int bands);
  // The band `hz` falls in, from 0; may lie outside 0 to bands - 1.
  static int BandOf(double hz, int bands);
  // Each band's level in the spectrum taken: that of its loudest bin, or,
  // for bands narrower than a bin, the level between the two bins around
  // the band's middle.
  void ToBands(float* bands, int bandCount) const;

 private:
  struct Plan;
  int frames_;
  double sampleRate_;
  static float ToDecibels(float power);

  std::vector<float> window_;
  std::vector<float> power_;  // of each bin, full scale 1
  float scale_;               // makes a full-scale sine on a bin read 1
  std::unique_ptr<Plan> plan_;
};
