// Decodes uncompressed and G.711 sample data: 8-bit unsigned or 16-bit
// signed PCM, A-law and mu-law, one or two channels. Bytes of a frame split
// across two steps are carried to the next step.
#pragma once

#include <vector>

#include "SampleDecoder.h"
#include "WaveFormat.h"

class PcmDecoder : public SampleDecoder {
 public:
  enum class Coding { Unsigned8, Signed16, ALaw, MuLaw };

  PcmDecoder(Coding coding, int channels, std::uint32_t rate);

  void Decode(const std::uint8_t* data, std::size_t length, PcmPipeline& output) override;
  void Finish(PcmPipeline&) override {}
  std::uint32_t SourceBytesFor(std::uint32_t frames) const override { return frames * blockAlign_; }
  std::uint32_t MaxFramesFor(std::uint32_t bytes) const override { return bytes / blockAlign_ + 1; }
  void Reserve(std::uint32_t bytes) override;

  static std::int16_t ExpandALaw(std::uint8_t code);
  static std::int16_t ExpandMuLaw(std::uint8_t code);

 private:
  std::int16_t Sample(const std::uint8_t* bytes) const;
  void DecodeFrames(const std::uint8_t* data, std::size_t frames, PcmPipeline& output);

  Coding coding_;
  int channels_;
  std::uint32_t rate_;
  std::uint32_t blockAlign_;
  std::uint8_t carry_[4] = {};
  std::size_t carried_ = 0;
  std::vector<std::int16_t> samples_;
};
