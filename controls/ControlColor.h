// Colours of the custom controls: 32-bit values with red in the low byte,
// green in the second and blue in the third. Plain colours have a zero top
// byte; a colour with any top-byte bit set never equals a pixel's colour.
#pragma once

#include <QColor>

#include <cstdint>

using ControlColor = std::uint32_t;

constexpr ControlColor kColorBlack = 0x000000;
constexpr ControlColor kColorWhite = 0xFFFFFF;

constexpr ControlColor ColorFromRgb(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
}

// From Qt's 0xAARRGGBB pixel value; the alpha byte is dropped.
constexpr ControlColor ColorFromQRgb(QRgb pixel) {
  return ColorFromRgb(pixel >> 16, pixel >> 8, pixel);
}

// To an opaque Qt pixel value; the top byte is dropped.
constexpr QRgb QRgbFromColor(ControlColor color) {
  return 0xFF000000u | (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}
