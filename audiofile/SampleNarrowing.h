// Samples wider than 16 bits, and floating-point samples, brought to 16 bits
// by rounding to the nearest value with clipping. There is no dither, so the
// same file always gives the same samples; the steps are those of SoX with
// dither off (`sox -D in.wav -b 16 out.wav`), which the tests compare with.
#pragma once

#include <cstdint>
#include <limits>

// A sample scaled to the full 32-bit range (a 24-bit sample shifted left by
// 8, for example). Half a 16-bit step up, then the top 16 bits: ties round
// up. Only the top can overflow, and it is clipped before the addition.
inline std::int16_t Int32ToInt16(std::int32_t sample) {
  if (sample > std::numeric_limits<std::int32_t>::max() - 0x8000) return std::numeric_limits<std::int16_t>::max();
  // Shifting a negative value right is arithmetic since C++20.
  return static_cast<std::int16_t>((sample + 0x8000) >> 16);
}

// A floating-point sample, full scale at +-1.0, to the full 32-bit range:
// ties round away from zero, values beyond full scale are clipped, and a
// value that is not a number (a damaged file) is silence.
inline std::int32_t FloatToInt32(double sample) {
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  const double scaled = sample * 2147483648.0;
  if (scaled != scaled) return 0;
  if (scaled < 0)
    return scaled <= kMin - 0.5 ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(scaled - 0.5);
  return scaled >= kMax + 0.5 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(scaled + 0.5);
}

inline std::int16_t FloatToInt16(double sample) { return Int32ToInt16(FloatToInt32(sample)); }
