#include "SpectrumAnalyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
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
      power_(std::size_t(frames_ / 2 + 1)),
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

void SpectrumAnalyzer::Analyze(const float* samples) {
  for (int i = 0; i < frames_; ++i) plan_->In[i] = samples[i] * window_[std::size_t(i)];
  fftwf_execute(plan_->Forward);
  // Powers, not levels: the bands take the loudest of their bins, so only
  // the few levels shown need a logarithm.
  for (int k = 0; k < Bins(); ++k) {
    const float re = plan_->Out[k][0] * scale_;
    const float im = plan_->Out[k][1] * scale_;
    power_[std::size_t(k)] = re * re + im * im;
  }
}

float SpectrumAnalyzer::ToDecibels(float power) {
  static const float floorPower = std::pow(10.0f, kFloorDecibels / 10);
  return 10 * std::log10(std::max(power, floorPower));
}

double SpectrumAnalyzer::BandHz(double band, int bands) {
  return kLowestHz * std::pow(kHighestHz / kLowestHz, (band + 0.5) / bands);
}

int SpectrumAnalyzer::BandOf(double hz, int bands) {
  return int(std::floor(std::log(hz / kLowestHz) / std::log(kHighestHz / kLowestHz) * bands));
}

void SpectrumAnalyzer::ToBands(float* bands, int bandCount) const {
  int k = std::max(1, int(std::ceil(kLowestHz / BinHz())));
  for (int band = 0; band < bandCount; ++band) {
    const double top = BandHz(band + 0.5, bandCount);
    float loudest = -1;
    for (; k < Bins() && k * BinHz() < top; ++k) loudest = std::max(loudest, power_[std::size_t(k)]);
    if (loudest >= 0) {
      bands[band] = ToDecibels(loudest);
      continue;
    }
    // No bin of its own: the level between the two bins around its middle.
    const double bin = BandHz(band, bandCount) / BinHz();
    const int below = std::clamp(int(bin), 0, Bins() - 2);
    const float t = float(std::clamp(bin - below, 0.0, 1.0));
    bands[band] = Decibels(below) + t * (Decibels(below + 1) - Decibels(below));
  }
}
