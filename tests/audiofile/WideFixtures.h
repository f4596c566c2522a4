// WAV files the WAV path refuses but libsndfile reads, built byte by byte:
// wider integer samples, floating point, the extensible format, RF64 and
// broadcast WAV. Samples come from one sine, so every kind can be compared
// with what 16 bits of it must be.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "WaveFixtures.h"

namespace widefixtures {

using wavefixtures::Chunk;
using wavefixtures::Le16;
using wavefixtures::Le32;

inline std::string Le64(std::uint64_t v) { return Le32(std::uint32_t(v)) + Le32(std::uint32_t(v >> 32)); }

// `frames` frames of a 440 Hz sine of amplitude `amplitude` (1.0 is full
// scale) at `rate`, the same in every channel, as values from -1 to 1.
inline std::vector<double> Sine(std::size_t frames, int channels, std::uint32_t rate, double amplitude = 0.5) {
  std::vector<double> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * M_PI * 440 * double(i) / rate);
    for (int c = 0; c < channels; ++c) samples.push_back(v);
  }
  return samples;
}

// Integer samples of `bits` (8 unsigned, 16, 24 or 32 signed), little-endian.
inline std::string IntegerSamples(const std::vector<double>& samples, int bits) {
  const double top = std::ldexp(1.0, bits - 1) - 1;
  std::string bytes;
  for (double s : samples) {
    std::int64_t v = std::llround(s * top);
    if (bits == 8) v += 128;
    for (int b = 0; b < bits / 8; ++b) bytes += char(std::uint64_t(v) >> (8 * b) & 0xff);
  }
  return bytes;
}

inline std::string FloatSamples(const std::vector<double>& samples) {
  std::string bytes;
  for (double s : samples) {
    const float f = float(s);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    bytes += Le32(u);
  }
  return bytes;
}

inline std::string DoubleSamples(const std::vector<double>& samples) {
  std::string bytes;
  for (double s : samples) {
    std::uint64_t u;
    std::memcpy(&u, &s, 8);
    bytes += Le64(u);
  }
  return bytes;
}

constexpr std::uint16_t kPcmSubFormat = 1;
constexpr std::uint16_t kFloatSubFormat = 3;

// An extensible fmt chunk (40 bytes) of `subFormat` samples.
inline std::string ExtensibleFmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                 std::uint16_t subFormat) {
  const std::string guid =
      Le16(subFormat) + Le32(0) + Le16(0x0010) + Le16(0x0080) + Le16(0xAA00) + Le16(0x3800) + Le16(0x719B);
  return wavefixtures::Fmt(channels, rate, bits, 0xFFFE, Le16(22) + Le16(bits) + Le32(channels == 2 ? 3 : 4) + guid);
}

// The broadcast extension chunk as recorders write it (602 bytes: text
// fields, time reference, version, UMID, loudness, reserved, no history).
inline std::string Bext() {
  std::string body = std::string("Test recorder take 1");
  body.resize(602, '\0');
  return Chunk("bext", body);
}

// An RF64 file: sizes 0xFFFFFFFF in the RIFF and data headers, the real
// ones in the "ds64" chunk first.
inline std::string Rf64(const std::string& fmt, const std::string& samples, std::uint32_t blockAlign) {
  const std::uint64_t riffSize = 4 + 36 + fmt.size() + 8 + samples.size();
  const std::string ds64 =
      Chunk("ds64", Le64(riffSize) + Le64(samples.size()) + Le64(samples.size() / blockAlign) + Le32(0));
  return "RF64" + Le32(0xFFFFFFFF) + "WAVE" + ds64 + fmt + "data" + Le32(0xFFFFFFFF) + samples;
}

}  // namespace widefixtures
