#include "LiveStage.h"

#include <algorithm>

LiveStage::LiveStage(int channels) : channels_(channels) {}

void LiveStage::Start(const EnhanceFilter& filter, int channels, bool fair, std::int64_t fromFrame) {
  filter_ = filter;
  current_ = {filter.Targets, true, 1};
  channels_ = channels == 1 ? 1 : 2;
  fair_ = fair;
  (channels_ == 1 ? fairMono_ : fairStereo_).Reset();
  stopFaded_ = -1;
  stopRequested_.store(false, std::memory_order_relaxed);
  silent_.store(false, std::memory_order_relaxed);
  stopFrame_.store(fromFrame, std::memory_order_relaxed);
  heardFrame_.store(fromFrame, std::memory_order_relaxed);
  clips_.store(0, std::memory_order_relaxed);
  lastClipFrame_.store(0, std::memory_order_relaxed);
  tap_.Clear();
}

void LiveStage::Shape(std::int16_t* samples, int frames, const BlockTag& tag, int offset) noexcept {
  if (frames <= 0) return;
  // Settings moved since the last piece are heard from this one on; the
  // filter's gains glide to them as they would in a conversion.
  if (settings_.Take(current_)) filter_.Targets = current_.Targets;
  if (offset < tag.FadeInFrames) FadeIn(samples, frames, tag, offset);
  // The source's frames in this piece; what follows its end is silence
  // that nobody listens to.
  const int sourceFrames = std::clamp(tag.Frames - offset, 0, frames);
  const bool tapping = tap_.Enabled();
  if (tapping) tap_.PutIncoming(samples, sourceFrames, channels_);
  FairComparison& fair = channels_ == 1 ? fairMono_ : fairStereo_;
  if (fair_) fair.BeforeFilter(samples, frames);
  const bool clipped = filter_.Process(samples, frames, channels_);
  if (fair_) fair.AfterFilter(samples, frames, current_.FilterOn, current_.Level);
  // The stop fades the filter's output, so that nothing of the filter's
  // own ring-out follows the silence.
  if (stopFaded_ >= 0 || stopRequested_.load(std::memory_order_acquire)) {
    FadeOutAndSilence(samples, frames, tag, offset);
    return;
  }
  const std::int64_t start = tag.SourceFrame + offset;
  const std::int64_t heard = tag.SourceFrame + std::min(offset + frames, std::max(tag.Frames, offset));
  heardFrame_.store(heard, std::memory_order_relaxed);
  if (tapping && sourceFrames > 0) tap_.PutHeard(samples, sourceFrames, channels_, heard);
  if (clipped) {
    lastClipFrame_.store(start, std::memory_order_relaxed);
    clips_.fetch_add(1, std::memory_order_release);
  }
}

void LiveStage::FadeIn(std::int16_t* samples, int frames, const BlockTag& tag, int offset) const {
  // Sample s of block frame i becomes s * i / FadeInFrames, the product in
  // 32 bits and the division truncating toward zero, as a whole block's
  // fade-in always did: the first frame is silent.
  const int end = std::min(frames, tag.FadeInFrames - offset);
  for (int i = 0; i < end; ++i) {
    for (int c = 0; c < channels_; ++c) {
      std::int16_t& s = samples[i * channels_ + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * (offset + i) / tag.FadeInFrames);
    }
  }
}

void LiveStage::FadeOutAndSilence(std::int16_t* samples, int frames, const BlockTag& tag, int offset) {
  if (stopFaded_ < 0) {
    stopFaded_ = 0;
    stopFrame_.store(tag.SourceFrame + std::min(offset, tag.Frames), std::memory_order_relaxed);
  }
  for (int i = 0; i < frames; ++i, stopFaded_ = std::min(stopFaded_ + 1, kStopFadeFrames)) {
    for (int c = 0; c < channels_; ++c) {
      std::int16_t& s = samples[i * channels_ + c];
      s = static_cast<std::int16_t>(std::int32_t{s} * (kStopFadeFrames - stopFaded_) / kStopFadeFrames);
    }
  }
  if (stopFaded_ == kStopFadeFrames) silent_.store(true, std::memory_order_release);
}
