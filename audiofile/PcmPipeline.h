// The common tail of every conversion stream: decoded 16-bit frames go in at
// whatever rate and channel count the decoder found, and come out in the
// stream's target format, queued until a step takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Resampler.h"
#include "WaveFormat.h"

class PcmPipeline {
 public:
  // `target` is 16-bit PCM with 1 or 2 channels.
  explicit PcmPipeline(const WaveFormat& target);

  // Interleaved frames of `channels` (1 or 2) samples at `rate`.
  void Push(const std::int16_t* frames, std::size_t count, std::uint32_t rate, int channels);
  // Lets the resampler give out what it holds back.
  void Flush();
  // Moves up to `capacity` bytes of whole target frames to `destination`.
  std::size_t Take(std::uint8_t* destination, std::size_t capacity);
  std::size_t QueuedBytes() const { return (output_.size() - read_) * sizeof(std::int16_t); }
  // Makes room ahead so that steps of this size do not allocate.
  void Reserve(std::size_t targetBytes, std::size_t inputFrames);

 private:
  const std::int16_t* AdaptChannels(const std::int16_t* frames, std::size_t count, int channels);
  void Append(const std::int16_t* frames, std::size_t count);

  WaveFormat target_;
  std::unique_ptr<Resampler> resampler_;
  std::uint32_t resamplerRate_ = 0;
  std::vector<std::int16_t> adapted_;
  std::vector<std::int16_t> output_;
  std::size_t read_ = 0;  // samples of output_ already taken
};
