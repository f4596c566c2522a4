/*
 * Brings decoded frames to the target's channel count first and its sample rate second, then
 * queues them in output_ for Take. Input the resampler has not taken waits in pending_, and both
 * Flush and Take call Resample to move it on once the queue has room. After the last Push, Flush
 * starts the resampler's ending, which later Take calls may have to complete.
 */
#include "PcmPipeline.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

}  // namespace

PcmPipeline::PcmPipeline(const WaveFormat& target) : target_(target) {}

void PcmPipeline::Reserve(std::size_t targetBytes, std::size_t inputFrames) {
  // Room in samples for two steps and some spare: 4000 bytes are 2000 samples, so 12192 are
  // reserved.
  output_.reserve(2 * targetBytes / sizeof(std::int16_t) + 8192);
  adapted_.reserve(inputFrames * target_.Channels);
  pending_.reserve(inputFrames * target_.Channels);
}

const std::int16_t* PcmPipeline::AdaptChannels(const std::int16_t* frames, std::size_t count, int channels) {
  if (channels == target_.Channels) return frames;
  adapted_.resize(count * target_.Channels);
  if (target_.Channels == 1) {
    // The mean of both channels, truncated toward zero like the mono mix of
    // the conversion to a file.
    for (std::size_t i = 0; i < count; ++i) {
      // The sum is formed as int, so 30000 + 30000 does not overflow; -3 + 0 gives -1.
      adapted_[i] = static_cast<std::int16_t>((frames[2 * i] + frames[2 * i + 1]) / 2);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) adapted_[2 * i] = adapted_[2 * i + 1] = frames[i];
  }
  return adapted_.data();
}

void PcmPipeline::Append(const std::int16_t* frames, std::size_t count) {
  output_.insert(output_.end(), frames, frames + count * target_.Channels);
}

void PcmPipeline::Push(const std::int16_t* frames, std::size_t count, std::uint32_t rate, int channels) {
  if (count == 0) return;
  const std::int16_t* adapted = AdaptChannels(frames, count, channels);
  if (resampler_ && resamplerRate_ != rate) {
    // The old rate's run ends whole before anything of the new one. Only
    // an MP3 stream changes its rate, and none of its rates holds much back.
    FeedPending(kUnbounded);
    // Passing no more input ends the soxr stream, so the waiting frames had to be fed before this,
    // and the resampler cannot be used again after it.
    resampler_->Flush(output_, kUnbounded);
    resampler_.reset();
  }
  // No resampler exists at this point when the rates match, so appending directly cannot overtake
  // frames still held back.
  if (rate == target_.SamplesPerSec) {
    Append(adapted, count);
    return;
  }
  if (!resampler_) {
    resampler_ = std::make_unique<Resampler>(rate, target_.SamplesPerSec, target_.Channels);
    resamplerRate_ = rate;
  }
  // Stays 0 when older frames are waiting, so that the whole new block queues up behind them.
  std::size_t taken = 0;
  // Frames that wait already go first.
  if (pendingRead_ == pending_.size()) taken = resampler_->Process(adapted, count, output_, read_ + kQueueLimit);
  pending_.insert(pending_.end(), adapted + taken * target_.Channels, adapted + count * target_.Channels);
}

void PcmPipeline::FeedPending(std::size_t limit) {
  const std::size_t channels = target_.Channels;
  while (pendingRead_ < pending_.size() && output_.size() < limit) {
    const std::size_t frames = (pending_.size() - pendingRead_) / channels;
    // Process counts frames while pendingRead_ counts samples, hence the factor.
    pendingRead_ += resampler_->Process(pending_.data() + pendingRead_, frames, output_, limit) * channels;
  }
  if (pendingRead_ == pending_.size()) {
    pending_.clear();
    pendingRead_ = 0;
  }
}

void PcmPipeline::Resample() {
  if (!resampler_) return;
  // output_ still contains the read_ samples already taken, so they are added to the bound on
  // those waiting.
  const std::size_t limit = read_ + kQueueLimit;
  FeedPending(limit);
  // The flush may begin only when pending_ is empty, as the resampler takes no input afterwards.
  // If the limit stops it, flushing_ stays set and the next Take goes on.
  if (flushing_ && pending_.empty() && output_.size() < limit && resampler_->Flush(output_, limit)) {
    resampler_.reset();
    flushing_ = false;
  }
}

void PcmPipeline::Flush() {
  flushing_ = resampler_ != nullptr;
  Resample();
}

std::size_t PcmPipeline::Take(std::uint8_t* destination, std::size_t capacity) {
  Resample();
  const std::size_t frameSamples = target_.Channels;
  const std::size_t available = output_.size() - read_;
  // Rounds down to whole frames: 7 bytes hold 3 samples, of which stereo takes 2.
  const std::size_t samples = std::min(available, capacity / sizeof(std::int16_t)) / frameSamples * frameSamples;
  if (samples > 0) std::memcpy(destination, output_.data() + read_, samples * sizeof(std::int16_t));
  read_ += samples;
  if (read_ == output_.size()) {
    output_.clear();
    read_ = 0;
  } else if (read_ > output_.size() / 2) {
    // Waiting until over half is taken means fewer samples are moved than were taken, which keeps
    // small steps on a long queue cheap.
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  return samples * sizeof(std::int16_t);
}
