#include "SpectrumAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// The transform's buffers come from FFTW's allocator, aligned as its
// vector kernels want.
struct SpectrumAnalyzer::Plan {
  float* In;
  fftwf_complex* Out;
  fftwf_plan Forward;

  explicit Plan(int frames)
      : In(fftwf_alloc_real(std::size_t(frames))),
        Out(fftwf_alloc_complex(std::size_t(frames / 2 + 1))),
        // Estimated rather than measured: measuring takes a noticeable
        // while at start-up and saves next to nothing at this size.
        Forward(fftwf_plan_dft_r2c_1d(frames, In, Out, FFTW_ESTIMATE)) {}
  ~Plan() {
    fftwf_destroy_plan(Forward);
    fftwf_free(Out);
    fftwf_free(In);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

SpectrumAnalyzer::SpectrumAnalyzer(int frames, double sampleRate)
    : frames_(std::max(2, frames & ~1)),
      sampleRate_(sampleRate),
      window_(std::size_t(frames_)),
      plan_(std::make_unique<Plan>(frames_)) {
  double sum = 0;
  for (int i = 0; i < frames_; ++i) {
    window_[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / frames_));
    sum += window_[std::size_t(i)];
  }
  // A sine of amplitude a on a bin gives a * sum / 2 there.
  scale_ = float(2 / sum);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::Analyze(const float* samples, float* decibels) {
  for (int i = 0; i < frames_; ++i) plan_->In[i] = samples[i] * window_[std::size_t(i)];
  fftwf_execute(plan_->Forward);
  // Power below the floor, taken as a square so no root is needed.
  const float floorPower = std::pow(10.0f, kFloorDecibels / 10);
  for (int k = 0; k < Bins(); ++k) {
    const float re = plan_->Out[k][0] * scale_;
    const float im = plan_->Out[k][1] * scale_;
    decibels[k] = 10 * std::log10(std::max(re * re + im * im, floorPower));
  }
}

double SpectrumAnalyzer::BandHz(double band, int bands) {
  return kLowestHz * std::pow(kHighestHz / kLowestHz, (band + 0.5) / bands);
}

int SpectrumAnalyzer::BandOf(double hz, int bands) {
  return int(std::floor(std::log(hz / kLowestHz) / std::log(kHighestHz / kLowestHz) * bands));
}

void SpectrumAnalyzer::ToBands(const float* decibels, float* bands, int bandCount) const {
  // No bin reads below the floor, so a band still at minus infinity after
  // the bins have been gathered has none of its own.
  constexpr float kNoBin = -std::numeric_limits<float>::infinity();
  std::fill(bands, bands + bandCount, kNoBin);
  for (int k = 1; k < Bins(); ++k) {
    const int band = BandOf(k * BinHz(), bandCount);
    if (band < 0) continue;
    if (band >= bandCount) break;
    bands[band] = std::max(bands[band], decibels[k]);
  }
  for (int band = 0; band < bandCount; ++band) {
    if (bands[band] != kNoBin) continue;
    const double bin = BandHz(band, bandCount) / BinHz();
    const int below = std::clamp(int(bin), 0, Bins() - 2);
    const float t = float(std::clamp(bin - below, 0.0, 1.0));
    bands[band] = decibels[below] + t * (decibels[below + 1] - decibels[below]);
  }
}
