// The common tail of every conversion stream: decoded 16-bit frames go in at
// whatever rate and channel count the decoder found, and come out in the
// stream's target format, queued until a step takes them.
//
// The queue is bounded: a rate conversion from a few hertz gives tens of
// thousands of frames for each frame in, so what it would give beyond the
// bound waits as its input, or as the rest of its flush, and comes out as
// steps take the queue. No source of a common rate comes near the bound.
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
  // Output waits: in the queue, or still to come from the rate conversion
  // (input it has not taken yet, or a flush not finished).
  bool HasWaiting() const { return QueuedBytes() > 0 || pendingRead_ < pending_.size() || flushing_; }
  // Makes room ahead so that steps of this size do not allocate.
  void Reserve(std::size_t targetBytes, std::size_t inputFrames);

 private:
  // The most samples the queue holds before the rate conversion waits.
  static constexpr std::size_t kQueueLimit = std::size_t{1} << 20;

  const std::int16_t* AdaptChannels(const std::int16_t* frames, std::size_t count, int channels);
  void Append(const std::int16_t* frames, std::size_t count);
  // Feeds the input waiting for the rate conversion until the queue (with
  // the samples already taken before it) holds `limit` samples.
  void FeedPending(std::size_t limit);
  // Fills the queue up to its bound from the rate conversion: the input it
  // has not taken yet, then the rest of a flush.
  void Resample();

  WaveFormat target_;
  std::unique_ptr<Resampler> resampler_;
  std::uint32_t resamplerRate_ = 0;
  std::vector<std::int16_t> adapted_;
  std::vector<std::int16_t> output_;
  std::size_t read_ = 0;  // samples of output_ already taken
  // Target-layout frames the resampler has not taken yet, from pendingRead_ on.
  std::vector<std::int16_t> pending_;
  std::size_t pendingRead_ = 0;
  bool flushing_ = false;  // the resampler's stream is ending
};
