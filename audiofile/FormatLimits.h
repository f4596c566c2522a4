// The largest formats the readers take. Every buffer of the conversion is
// sized from a source's rate and byte rate, so both are checked against
// these bounds before anything is sized from them; a header beyond them is
// refused like any other unsupported header.
#pragma once

#include <cstdint>
#include <string>

// The highest sample rate any common recorder writes (16 x 48000).
constexpr std::uint32_t kMaxSampleRate = 768000;
// Bytes per second of the widest frame the readers decode (16-bit stereo)
// at the highest rate; compressed formats stay far below it.
constexpr std::uint32_t kMaxBytesPerSec = kMaxSampleRate * 4;

inline bool IsReadableRate(std::uint32_t rate) { return rate >= 1 && rate <= kMaxSampleRate; }

// Why a rate beyond the readable range is refused.
inline std::string UnsupportedRateText(std::uint32_t rate) {
  return "sample rate " + std::to_string(rate) + " Hz not supported (1 to " + std::to_string(kMaxSampleRate) + " Hz)";
}

// Why a byte rate beyond the readable range is refused.
inline std::string UnsupportedByteRateText(std::uint32_t bytesPerSec) {
  return std::to_string(bytesPerSec) + " bytes per second not supported (at most " + std::to_string(kMaxBytesPerSec) +
         ")";
}
