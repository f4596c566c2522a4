#include "PlaybackChain.h"

#include <algorithm>

#include "FilterControl.h"

namespace {

// Sample s of frame i becomes s * i / frames, the product in 32 bits and
// the division truncating toward zero: the first frame is silent and the
// ramp rises over the whole block.
void FadeIn(std::int16_t* samples, int frames, int channels) {
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t& s = samples[i * channels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * i / frames);
    }
  }
}

void FadeOut(std::int16_t* samples, int frames, int channels) {
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::int16_t& s = samples[i * channels + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * (frames - i) / frames);
    }
  }
}

}  // namespace

void PlaybackChain::Start(FilterControl& control, int channels, bool fair) {
  control_ = &control;
  FadeInPending = true;
  fair_.reset();
  if (fair) fair_.emplace(channels == 1 ? 1 : 2);
}

PlaybackChain::Block PlaybackChain::Next(std::int16_t* samples, int frames, int channels, bool stopping) {
  const Engine::Block read = engine_.ReadBlock(samples, frames * channels - 1, channels == 2);
  if (read.Result.IsFailed()) return {0, false, read.Result};
  if (FadeInPending) {
    FadeIn(samples, frames, channels);
    FadeInPending = false;
  }
  if (stopping) {
    if (FadeOutPending) {
      FadeOut(samples, frames, channels);
      FadeOutPending = false;
    } else {
      std::fill(samples, samples + frames * channels, std::int16_t{0});
    }
  }
  // The whole block goes through the filter, silence after the end of the
  // data included, so its state runs on without a gap.
  if (fair_) fair_->BeforeFilter(samples, frames);
  const bool clipped = control_->Filter.Process(samples, frames, channels);
  if (fair_) fair_->AfterFilter(samples, frames, !control_->FilterOff, control_->FromSliders().Level);
  return {read.Frames, clipped, TaskResult::Done()};
}
