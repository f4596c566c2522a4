/*
 * Expands raw sample bytes of four codings to 16-bit samples and pushes them to the pipeline in
 * whole frames. Decode cuts a block into frames, and DecodeFrames runs their samples through
 * Sample. An incomplete frame waits in carry_ for the next Decode call, so blocks must arrive in
 * stream order.
 */
#include "PcmDecoder.h"

#include <algorithm>

PcmDecoder::PcmDecoder(Coding coding, int channels, std::uint32_t rate)
    : coding_(coding),
      channels_(channels),
      rate_(rate),
      blockAlign_(static_cast<std::uint32_t>((coding == Coding::Signed16 ? 2 : 1) * channels)) {}

void PcmDecoder::Reserve(std::uint32_t bytes) { samples_.reserve(bytes / (blockAlign_ / channels_) + 4); }

std::int16_t PcmDecoder::ExpandALaw(std::uint8_t code) {
  // A-law is stored with its even bits inverted. 0xD5 becomes 0x80, whose set top bit means
  // positive, and gives +8.
  code ^= 0x55;
  const int exponent = (code >> 4) & 7;
  const int mantissa = code & 15;
  int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return static_cast<std::int16_t>((code & 0x80) ? magnitude : -magnitude);
}

std::int16_t PcmDecoder::ExpandMuLaw(std::uint8_t code) {
  // Mu-law is stored inverted, and here a set top bit means negative: 0x00 becomes 0xFF and gives
  // -((252 << 7) - 132) = -32124.
  code = static_cast<std::uint8_t>(~code);
  const int exponent = (code >> 4) & 7;
  const int mantissa = code & 15;
  const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return static_cast<std::int16_t>((code & 0x80) ? -magnitude : magnitude);
}

std::int16_t PcmDecoder::Sample(const std::uint8_t* bytes) const {
  switch (coding_) {
    case Coding::Unsigned8:
      // Moves the midpoint 128 to zero: 0 gives -32768, 255 gives 32512.
      return static_cast<std::int16_t>((bytes[0] - 128) * 256);
    case Coding::Signed16:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
    case Coding::ALaw:
      return ExpandALaw(bytes[0]);
    case Coding::MuLaw:
      return ExpandMuLaw(bytes[0]);
  }
  return 0;
}

void PcmDecoder::DecodeFrames(const std::uint8_t* data, std::size_t frames, PcmPipeline& output) {
  const std::size_t width = blockAlign_ / static_cast<std::uint32_t>(channels_);
  const std::size_t count = frames * static_cast<std::size_t>(channels_);
  samples_.resize(count);
  for (std::size_t i = 0; i < count; ++i) samples_[i] = Sample(data + i * width);
  output.Push(samples_.data(), frames, rate_, channels_);
}

void PcmDecoder::Decode(const std::uint8_t* data, std::size_t length, PcmPipeline& output) {
  // The split frame must go out before this block's own frames; a block too short to complete it
  // only adds to carry_.
  if (carried_ > 0) {
    const std::size_t take = std::min(length, blockAlign_ - carried_);
    std::copy_n(data, take, carry_ + carried_);
    carried_ += take;
    data += take;
    length -= take;
    if (carried_ < blockAlign_) return;
    DecodeFrames(carry_, 1, output);
    carried_ = 0;
  }
  const std::size_t frames = length / blockAlign_;
  DecodeFrames(data, frames, output);
  // What remains is less than one frame, so at most 3 bytes for 16-bit stereo.
  carried_ = length - frames * blockAlign_;
  std::copy_n(data + frames * blockAlign_, carried_, carry_);
}
