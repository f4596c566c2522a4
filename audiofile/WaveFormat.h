// Wave format records as they appear in files and in the conversion layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint16_t kFormatALaw = 6;
constexpr std::uint16_t kFormatMuLaw = 7;
constexpr std::uint16_t kFormatMpegLayer3 = 85;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The 18-byte wave format: the fixed part of a WAV fmt chunk plus the size of
// the extra bytes that follow it.
struct WaveFormat {
  std::uint16_t FormatTag = 0;
  std::uint16_t Channels = 0;
  std::uint32_t SamplesPerSec = 0;
  std::uint32_t AvgBytesPerSec = 0;
  std::uint16_t BlockAlign = 0;
  std::uint16_t BitsPerSample = 0;
  std::uint16_t ExtraSize = 0;

  bool operator==(const WaveFormat&) const = default;
};

// A PCM format with block align and byte rate derived from the rest.
WaveFormat PcmFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample);

// A source format as the conversion layer receives it: up to 30 bytes of a
// fmt chunk (the 18-byte format and the first 12 extra bytes), or the MPEG
// Layer III record built from a frame header.
struct FormatRecord {
  static constexpr std::size_t kSize = 30;
  std::array<std::uint8_t, kSize> Bytes{};

  WaveFormat Format() const;
  void SetFormat(const WaveFormat& format);
  std::uint16_t Word(std::size_t offset) const;
  std::uint32_t Long(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint16_t value);
  void SetLong(std::size_t offset, std::uint32_t value);

  // The format tag that decides the decoder: the sub-format of an
  // extensible record, else the tag itself.
  std::uint16_t EffectiveTag() const;
};
