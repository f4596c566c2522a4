// Decodes an MPEG audio Layer III stream to 16-bit frames, fed block by
// block. A frame split across blocks stays inside the decoder until its
// rest arrives. An encoder's delay and padding announced in a LAME/Xing
// header are removed, so the output has the length of the encoded sound.
#pragma once

#include <memory>

#include "SampleDecoder.h"

class Mp3Decoder : public SampleDecoder {
 public:
  // `rate` and `channels` are those of the first frame header; the output
  // follows what the stream really holds, which the pipeline then adapts.
  Mp3Decoder(std::uint32_t rate, int channels, std::uint32_t avgBytesPerSec);
  ~Mp3Decoder() override;

  void Decode(const std::uint8_t* data, std::size_t length, PcmPipeline& output) override;
  void Finish(PcmPipeline& output) override;
  std::uint32_t SourceBytesFor(std::uint32_t frames) const override;
  std::uint32_t MaxFramesFor(std::uint32_t bytes) const override;
  void Reserve(std::uint32_t) override {}

  // Whether the decoder can start at all (the library may fail to create a
  // handle, for example without memory).
  bool IsReady() const;

  // The rates a Layer III stream can have.
  static bool IsStreamRate(std::uint32_t rate);

 private:
  void Drain(PcmPipeline& output);

  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::uint32_t rate_;
  std::uint32_t avgBytesPerSec_;
  std::uint32_t samplesPerFrame_;
};
