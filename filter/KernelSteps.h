// One frame's filter steps, written once for the vector kernels: over a
// 128-bit register for one filter's two channels (lanes 0 and 2), and, where
// the including file is compiled for AVX2, over a 256-bit register for two
// filters (lanes 0 and 2, 4 and 6). The other lanes carry whatever the
// operations leave there and are never read.
//
// Everything here has internal linkage on purpose: each kernel's file is
// compiled for its own instruction set, and must not share an out-of-line
// copy with a file compiled for another.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "EnhanceKernel.h"

namespace {

inline __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
inline __m128i Min(__m128i a, __m128i b) { return _mm_min_epi32(a, b); }
inline __m128i Max(__m128i a, __m128i b) { return _mm_max_epi32(a, b); }
// _mm_mul_epi32 multiplies exactly lanes 0 and 2 into two signed 64-bit
// products, and the low 32 bits of product >> 24 are the same for a logical
// and an arithmetic shift, which SSE4.1 lacks for 64-bit lanes; so mul +
// srli is FixMul on both channels, wrapping like the scalar form.
inline __m128i FixMulLanes(__m128i a, __m128i b) { return _mm_srli_epi64(_mm_mul_epi32(a, b), 24); }
inline __m128i TimesSixteen(__m128i a) { return _mm_slli_epi32(a, 4); }
// The high 32 bits of each 64-bit product of lanes 0 and 2, into lanes 0
// and 2.
inline __m128i FixMulHigh(__m128i a, __m128i b) { return _mm_srli_epi64(_mm_mul_epi32(a, b), 32); }
inline __m128i DivideTruncating(__m128i a) {
  // Division by 256 truncating toward zero: add 255 to negative values.
  return _mm_srai_epi32(_mm_add_epi32(a, _mm_srli_epi32(_mm_srai_epi32(a, 31), 24)), 8);
}
// Lane 0 to max(lane 0, lane 2) / 16, rounded down.
inline __m128i LargerChannel(__m128i a) {
  return _mm_srai_epi32(_mm_max_epi32(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 0, 0, 2))), 4);
}
// Lanes 0 and 2 to lanes 0 and 1.
inline __m128i Gather(__m128i a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 2, 2, 0)); }
// Two 16-bit samples, the first in the low half of `pair`, into the top
// halves of lanes 0 and 2: each lane reads as its sample x 2^16.
inline __m128i SampleTops(std::int32_t pair) {
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(pair),
                          _mm_setr_epi8(-1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1));
}

#ifdef __AVX2__
inline __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
inline __m256i Min(__m256i a, __m256i b) { return _mm256_min_epi32(a, b); }
inline __m256i Max(__m256i a, __m256i b) { return _mm256_max_epi32(a, b); }
inline __m256i FixMulLanes(__m256i a, __m256i b) { return _mm256_srli_epi64(_mm256_mul_epi32(a, b), 24); }
inline __m256i TimesSixteen(__m256i a) { return _mm256_slli_epi32(a, 4); }
inline __m256i FixMulHigh(__m256i a, __m256i b) { return _mm256_srli_epi64(_mm256_mul_epi32(a, b), 32); }
inline __m256i DivideTruncating(__m256i a) {
  return _mm256_srai_epi32(_mm256_add_epi32(a, _mm256_srli_epi32(_mm256_srai_epi32(a, 31), 24)), 8);
}
inline __m256i LargerChannel(__m256i a) {
  return _mm256_srai_epi32(_mm256_max_epi32(a, _mm256_shuffle_epi32(a, _MM_SHUFFLE(0, 0, 0, 2))), 4);
}
inline __m256i Gather(__m256i a) { return _mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 2, 2, 0)); }
#endif

// The register widths, named so that templates take them as a parameter (a
// vector type itself would lose its alignment attributes there).
struct Lanes128 {
  using V = __m128i;
};
#ifdef __AVX2__
struct Lanes256 {
  using V = __m256i;
};
#endif

// Whether a peak lies outside its zone's [bandLow, bandLow + bandWidth], in
// one comparison. A zone holds the peak it was made for, so its band is
// never empty.
inline bool LeftBand(Fix peak, Fix bandLow, std::uint32_t bandWidth) {
  return static_cast<std::uint32_t>(peak) - static_cast<std::uint32_t>(bandLow) > bandWidth;
}
inline std::uint32_t BandWidth(const Zone& zone) {
  return static_cast<std::uint32_t>(zone.bandHigh) - static_cast<std::uint32_t>(zone.bandLow);
}

// The registers a frame moves on, per channel.
template <typename W>
struct ChannelLanes {
  typename W::V low1, low2, prevHigh, prevDiff;
};

// The gains a frame uses, per filter in every lane of its half.
template <typename W>
struct GainLanes {
  typename W::V coef, bass, treble, fast, slow, enhance, out;
};

// One frame of the filter from its input x (sample x 256 x the input gain):
// the output before the output gain. The scalar kernel's steps, in its order.
template <bool kUnity, typename W, typename V = typename W::V>
inline V StepFrame(V x, ChannelLanes<W>& r, const GainLanes<W>& g) {
  const V l1 = Add(FixMulLanes(Sub(x, r.low1), g.coef), r.low1);
  const V l2 = Add(FixMulLanes(Sub(l1, r.low2), g.coef), r.low2);
  r.low1 = l1;
  r.low2 = l2;
  const V b = FixMulLanes(l2, g.bass);
  const V bass = Add(Add(b, b), b);
  const V h = FixMulLanes(x, g.treble);
  const V d = Sub(r.prevHigh, h);
  r.prevHigh = h;
  // prevDiff - d is the second difference of the high path.
  const V v = Add(Sub(r.prevDiff, d), bass);
  r.prevDiff = d;
  V w = FixMulLanes(v, g.fast);
  if constexpr (!kUnity) w = FixMulLanes(FixMulLanes(w, g.slow), g.enhance);
  return Sub(x, TimesSixteen(w));
}

// The output samples before clipping, each filter's left and right in lanes
// 0 and 1 of its half.
template <bool kUnity, typename W, typename V = typename W::V>
inline V OutputSamples(V out, const GainLanes<W>& g) {
  if constexpr (kUnity) return Gather(DivideTruncating(out));
  return Gather(DivideTruncating(FixMulLanes(out, g.out)));
}

}  // namespace
