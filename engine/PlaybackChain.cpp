#include "PlaybackChain.h"

#include "FilterControl.h"

void PlaybackChain::Start(FilterControl& control, int channels, bool fair) {
  control_ = &control;
  FadeInPending = true;
  late_.Start(control.Filter, channels, fair, engine_.PositionFrames());
  Publish();
}

void PlaybackChain::Publish() {
  if (!control_) return;
  late_.Publish({control_->Filter.Targets, !control_->FilterOff, control_->FromSliders().Level});
}

PlaybackChain::Block PlaybackChain::Next(std::int16_t* samples, int frames, int channels) {
  const std::int64_t at = engine_.PositionFrames();
  const Engine::Block read = engine_.ReadBlock(samples, frames * channels - 1, channels == 2);
  if (read.Result.IsFailed()) return {0, read.Result, {}};
  // The whole block is shaped, silence after the end of the data included,
  // so the filter's state runs on without a gap.
  const BlockTag tag{at, read.Frames, FadeInPending ? frames : 0};
  FadeInPending = false;
  return {read.Frames, TaskResult::Done(), tag};
}
