#include "PcmPipeline.h"

#include <algorithm>
#include <cstring>

PcmPipeline::PcmPipeline(const WaveFormat& target) : target_(target) {}

void PcmPipeline::Reserve(std::size_t targetBytes, std::size_t inputFrames) {
  output_.reserve(2 * targetBytes / sizeof(std::int16_t) + 8192);
  adapted_.reserve(inputFrames * target_.Channels);
}

const std::int16_t* PcmPipeline::AdaptChannels(const std::int16_t* frames, std::size_t count, int channels) {
  if (channels == target_.Channels) return frames;
  adapted_.resize(count * target_.Channels);
  if (target_.Channels == 1) {
    // The mean of both channels, truncated toward zero like the mono mix of
    // the conversion to a file.
    for (std::size_t i = 0; i < count; ++i) {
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
  if (rate == target_.SamplesPerSec) {
    if (resampler_) {  // the rate came back to the target: finish the old run
      resampler_->Flush(output_);
      resampler_.reset();
    }
    Append(adapted, count);
    return;
  }
  if (!resampler_ || resamplerRate_ != rate) {
    if (resampler_) resampler_->Flush(output_);
    resampler_ = std::make_unique<Resampler>(rate, target_.SamplesPerSec, target_.Channels);
    resamplerRate_ = rate;
  }
  resampler_->Process(adapted, count, output_);
}

void PcmPipeline::Flush() {
  if (resampler_) {
    resampler_->Flush(output_);
    resampler_.reset();
  }
}

std::size_t PcmPipeline::Take(std::uint8_t* destination, std::size_t capacity) {
  const std::size_t frameSamples = target_.Channels;
  const std::size_t available = output_.size() - read_;
  const std::size_t samples = std::min(available, capacity / sizeof(std::int16_t)) / frameSamples * frameSamples;
  if (samples > 0) std::memcpy(destination, output_.data() + read_, samples * sizeof(std::int16_t));
  read_ += samples;
  if (read_ == output_.size()) {
    output_.clear();
    read_ = 0;
  } else if (read_ > output_.size() / 2) {
    output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(read_));
    read_ = 0;
  }
  return samples * sizeof(std::int16_t);
}
