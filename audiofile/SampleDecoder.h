// The first stage of a conversion stream: source bytes to 16-bit frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PcmPipeline.h"

class SampleDecoder {
 public:
  virtual ~SampleDecoder() = default;
  // Takes all `length` bytes; pushes every frame it can already decode.
  virtual void Decode(const std::uint8_t* data, std::size_t length, PcmPipeline& output) = 0;
  // The source has ended: pushes whatever is still held.
  virtual void Finish(PcmPipeline& output) = 0;
  // Source bytes for `frames` frames at the source's own rate.
  virtual std::uint32_t SourceBytesFor(std::uint32_t frames) const = 0;
  // At most how many frames (at the source's rate) `bytes` can give,
  // counting what earlier steps may have left inside.
  virtual std::uint32_t MaxFramesFor(std::uint32_t bytes) const = 0;
  // Makes room ahead for steps of `bytes` source bytes.
  virtual void Reserve(std::uint32_t bytes) = 0;
};
