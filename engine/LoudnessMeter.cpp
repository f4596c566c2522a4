#include "LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <new>

struct LoudnessMeter::State {
  ebur128_state* handle = nullptr;
  ~State() {
    if (handle) ebur128_destroy(&handle);
  }
};

namespace {

constexpr double kSilence = -1e9;

ebur128_state* Open(int channels, LoudnessMeter::Extent extent) {
  using Extent = LoudnessMeter::Extent;
  int mode = extent == Extent::TruePeak ? 0 : EBUR128_MODE_S;
  if (extent == Extent::Loudness || extent == Extent::LoudnessAndTruePeak) mode |= EBUR128_MODE_I | EBUR128_MODE_LRA;
  if (extent == Extent::LoudnessAndTruePeak || extent == Extent::TruePeak) mode |= EBUR128_MODE_TRUE_PEAK;
  ebur128_state* handle = ebur128_init(static_cast<unsigned>(channels), 44100, mode);
  if (!handle) throw std::bad_alloc();
  return handle;
}

}  // namespace

LoudnessMeter::LoudnessMeter(int channels, Extent extent)
    : state_(std::make_unique<State>()), channels_(channels), extent_(extent) {
  state_->handle = Open(channels, extent);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Reset() {
  ebur128_destroy(&state_->handle);
  state_->handle = Open(channels_, extent_);
}

void LoudnessMeter::Add(const std::int16_t* frames, std::size_t count) {
  if (count > 0) ebur128_add_frames_short(state_->handle, frames, count);
}

Loudness LoudnessMeter::Result() const {
  Loudness result;
  if (extent_ == Extent::ShortTerm) return result;
  double integrated = 0;
  double range = 0;
  if (extent_ != Extent::TruePeak && ebur128_loudness_global(state_->handle, &integrated) == EBUR128_SUCCESS &&
      std::isfinite(integrated)) {
    result.Valid = true;
    result.Integrated = integrated;
    if (ebur128_loudness_range(state_->handle, &range) == EBUR128_SUCCESS) result.Range = range;
  }
  if (extent_ == Extent::LoudnessAndTruePeak || extent_ == Extent::TruePeak) {
    double peak = 0;
    for (int channel = 0; channel < channels_; ++channel) {
      double channelPeak = 0;
      if (ebur128_true_peak(state_->handle, static_cast<unsigned>(channel), &channelPeak) == EBUR128_SUCCESS) {
        peak = std::max(peak, channelPeak);
      }
    }
    result.TruePeak = peak > 0 ? 20 * std::log10(peak) : kSilence;
  }
  return result;
}

double LoudnessMeter::ShortTerm() const {
  double loudness = kSilence;
  if (ebur128_loudness_shortterm(state_->handle, &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness)) {
    return kSilence;
  }
  return loudness;
}
