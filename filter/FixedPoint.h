// 8.24 fixed-point helpers of the enhancement filter.
//
// A signed 32-bit value v stands for v / 2^24. Every operation here wraps
// in 32 bits the way two's-complement hardware does; the arithmetic goes
// through unsigned types so that no signed overflow (undefined behaviour in
// C++) can occur. The rest of the filter combines values only through these
// helpers.
#pragma once

#include <cstdint>

using Fix = std::int32_t;

constexpr Fix kFixOne = 1 << 24;

// Floor of a * b / 2^24, wrapped to 32 bits: FixMul(1, 1) is 0 and
// FixMul(-1, 1) is -1 because the shift rounds toward minus infinity.
constexpr Fix FixMul(Fix a, Fix b) {
  const std::int64_t product = std::int64_t{a} * b;  // always fits in 64 bits
  return static_cast<Fix>(static_cast<std::uint32_t>(product >> 24));
}

constexpr Fix WrapAdd(Fix a, Fix b) {
  return static_cast<Fix>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr Fix WrapSub(Fix a, Fix b) {
  return static_cast<Fix>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Multiplication by a small constant (3 or 16 in the filter) that wraps
// instead of overflowing.
constexpr Fix WrapScale(Fix a, std::uint32_t factor) {
  return static_cast<Fix>(static_cast<std::uint32_t>(a) * factor);
}

// Moves `reg` one step toward `target`: the difference divided by 1024 and
// rounded toward plus infinity. A register below its target therefore always
// reaches it, while one that is 1 to 1023 above it stays where it is.
//
// The step is defined as (d + 1023) div 1024 for a positive difference d and
// d div 1024 otherwise, both truncating toward zero and wrapping in 32 bits.
// For every d whose d + 1023 does not wrap, both are the floor of
// (d + 1023) / 1024, which needs no branch; only a wrapped sum (d within 1023
// of the largest value) is negative and must be truncated instead.
constexpr void Approach(Fix& reg, Fix target) {
  const Fix d = WrapSub(target, reg);
  const Fix sum = WrapAdd(d, 1023);
  const Fix step = d > INT32_MAX - 1023 ? sum / 1024 : sum >> 10;
  reg = WrapAdd(reg, step);
}

// True when Approach(reg, target) would leave `reg` unchanged.
constexpr bool IsSettled(Fix reg, Fix target) {
  const Fix d = WrapSub(target, reg);
  return d <= 0 && d > -1024;
}
