// The stereo kernel with both channels side by side in one SSE register,
// the left in lane 0 and the right in lane 2; KernelSteps.h has the steps of
// a frame, the scalar kernel's in the same order.
//
// This file is compiled for SSE4.1, and once more for AVX2 under other
// names (VECTOR_KERNEL), where the compiler gives the same operations their
// three-operand form, without the register copies. Nothing in it runs unless
// KernelToRun() gave the vector kernel (for the second, the wide one), which
// only a processor that has it gives.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EnhanceKernel.h"
#include "KernelSteps.h"

#ifndef VECTOR_KERNEL
#define VECTOR_KERNEL(name) name
#endif

namespace {

// Left in lane 0, right in lane 2.
inline __m128i Pair(Fix left, Fix right) { return _mm_set_epi32(0, right, 0, left); }

inline Fix Lane(__m128i v, int lane) {
  alignas(16) Fix lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[lane];
}

}  // namespace

template <bool kUnity>
int VECTOR_KERNEL(RunZoneStereoVector)(KernelState& state, const FilterCoefficients& c, const Zone& zone,
                                       std::int16_t* io, int begin, int count, bool& clipped) {
  [[maybe_unused]] const Fix coefSlope = c.CoefSlope, coefBase = c.CoefBase;
  const Fix peakDecay = c.PeakDecay;
  const ZoneRule fastRule = zone.fast, slowRule = zone.slow;
  const Fix bandLow = zone.bandLow;
  const std::uint32_t bandWidth = BandWidth(zone);

  const __m128i inGain = _mm_set1_epi32(state.inGain);
  // The fast gain in every lane, following its rule there: the same
  // steps as Follow, without a trip through a general register each frame.
  const __m128i fastStep = _mm_set1_epi32(fastRule.step);
  const __m128i fastLow = _mm_set1_epi32(fastRule.low);
  const __m128i fastHigh = _mm_set1_epi32(fastRule.high);
  Fix coef = state.coef, slow = state.slow, peak = state.peak;
  GainLanes<Lanes128> g{_mm_set1_epi32(coef),         _mm_set1_epi32(state.bassGain), _mm_set1_epi32(state.trebleGain),
                        _mm_set1_epi32(state.fast),   _mm_set1_epi32(slow),           _mm_set1_epi32(state.enhanceGain),
                        _mm_set1_epi32(state.outGain)};
  ChannelLanes<Lanes128> r{Pair(state.low1[0], state.low1[1]), Pair(state.low2[0], state.low2[1]),
                           Pair(state.prevHigh[0], state.prevHigh[1]), Pair(state.prevDiff[0], state.prevDiff[1])};
  __m128i x = Pair(state.in[0], state.in[1]);
  __m128i out = Pair(state.out[0], state.out[1]);
  // The smallest and largest output before clipping, to tell afterwards
  // whether anything was clipped.
  __m128i lowest = _mm_set1_epi32(-32768);
  __m128i highest = _mm_set1_epi32(32767);

  int n = begin;
  for (; n < count; ++n) {
    std::int16_t* frame = io + 2 * n;
    std::int32_t pair;
    std::memcpy(&pair, frame, sizeof pair);
    // FixMul(s x 256, g) is floor(s x g / 2^16): here the low 32 bits of
    // (s x 2^16) x g / 2^32, which fits 64 bits since |s| <= 2^15 and
    // |g| <= 2^31.
    x = FixMulHigh(SampleTops(pair), inGain);

    if constexpr (!kUnity) {
      Approach(coef, WrapAdd(FixMul(slow, coefSlope), coefBase));
      g.coef = _mm_set1_epi32(coef);
      g.slow = _mm_set1_epi32(slow);
    }
    Fix decayed = std::max<Fix>(0, peak - peakDecay);
    out = StepFrame<kUnity>(x, r, g);
    // Only a positive output raises the peak, so flooring instead of
    // truncating the division by 16 changes nothing.
    peak = std::max(decayed, _mm_cvtsi128_si32(LargerChannel(out)));

    const __m128i o = OutputSamples<kUnity>(out, g);
    lowest = Min(lowest, o);
    highest = Max(highest, o);
    const std::int32_t packed = _mm_cvtsi128_si32(_mm_packs_epi32(o, o));  // saturates like the clip
    std::memcpy(frame, &packed, sizeof packed);

    if (LeftBand(peak, bandLow, bandWidth)) break;
    g.fast = Min(Max(Add(g.fast, fastStep), fastLow), fastHigh);
    if constexpr (!kUnity) slow = Follow(slow, slowRule);
  }

  state.coef = coef;
  state.fast = Lane(g.fast, 0);
  state.slow = slow;
  state.peak = peak;
  for (int k = 0; k < 2; ++k) {
    state.low1[k] = Lane(r.low1, 2 * k);
    state.low2[k] = Lane(r.low2, 2 * k);
    state.prevHigh[k] = Lane(r.prevHigh, 2 * k);
    state.prevDiff[k] = Lane(r.prevDiff, 2 * k);
    state.in[k] = Lane(x, 2 * k);
    state.out[k] = Lane(out, 2 * k);
  }
  clipped |=
      Lane(lowest, 0) < -32768 || Lane(lowest, 1) < -32768 || Lane(highest, 0) > 32767 || Lane(highest, 1) > 32767;
  return n;
}

void VECTOR_KERNEL(AnalyseStereoVector)(EnhanceFilter& f, const std::int16_t* frames, int count, PeakStats& stats) {
  const __m128i coef = _mm_set1_epi32(f.LowpassCoef);  // the analysis never moves it
  __m128i low1 = Pair(f.Channel[0].Low1, f.Channel[1].Low1);
  __m128i low2 = Pair(f.Channel[0].Low2, f.Channel[1].Low2);
  __m128i prevHigh = Pair(f.Channel[0].PrevHigh, f.Channel[1].PrevHigh);
  __m128i prevDiff = Pair(f.Channel[0].PrevDiff, f.Channel[1].PrevDiff);
  __m128i x = Pair(f.Channel[0].In, f.Channel[1].In);
  // The records' magnitudes; a frame whose samples all stay at or below
  // them changes no record and needs no closer look.
  __m128i lowLimit = _mm_set1_epi32(0), highLimit = lowLimit, inLimit = lowLimit;
  const auto refreshLimits = [&] {
    const auto magnitude = [](Fix v) {
      return static_cast<Fix>(std::min<std::int64_t>(std::llabs(std::int64_t{v}), INT32_MAX));
    };
    lowLimit = _mm_set1_epi32(magnitude(stats.LowPeak.Low));
    highLimit = _mm_set1_epi32(magnitude(stats.HighPeak.SecondDiff));
    inLimit = _mm_set1_epi32(magnitude(stats.InPeak.In));
  };
  refreshLimits();

  for (int n = 0; n < count; ++n) {
    std::int32_t pair;
    std::memcpy(&pair, frames + 2 * n, sizeof pair);
    x = _mm_slli_epi32(_mm_shuffle_epi32(_mm_cvtepi16_epi32(_mm_cvtsi32_si128(pair)), _MM_SHUFFLE(1, 1, 0, 0)), 8);
    const __m128i l1 = _mm_add_epi32(FixMulLanes(_mm_sub_epi32(x, low1), coef), low1);
    const __m128i l2 = _mm_add_epi32(FixMulLanes(_mm_sub_epi32(l1, low2), coef), low2);
    low1 = l1;
    low2 = l2;
    // The high path of the analysis is the raw input.
    const __m128i d = _mm_sub_epi32(prevHigh, x);
    prevHigh = x;
    const __m128i second = _mm_sub_epi32(prevDiff, d);
    prevDiff = d;

    const __m128i lowAbs = _mm_abs_epi32(l2), highAbs = _mm_abs_epi32(second), inAbs = _mm_abs_epi32(x);
    // A magnitude of 2^31 reads as negative here: its sign bit sends the
    // frame to the exact comparison as well.
    const __m128i larger =
        _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(lowAbs, lowLimit), _mm_cmpgt_epi32(highAbs, highLimit)),
                     _mm_or_si128(_mm_cmpgt_epi32(inAbs, inLimit), _mm_or_si128(_mm_or_si128(lowAbs, highAbs), inAbs)));
    if (_mm_movemask_ps(_mm_castsi128_ps(larger)) & 0b0101) {
      OfferPeakCandidate(stats, {Lane(second, 0), Lane(l2, 0), Lane(x, 0)});
      OfferPeakCandidate(stats, {Lane(second, 2), Lane(l2, 2), Lane(x, 2)});
      refreshLimits();
    }
  }

  for (int k = 0; k < 2; ++k) {
    ChannelRegisters& r = f.Channel[k];
    r.Low1 = Lane(low1, 2 * k);
    r.Low2 = Lane(low2, 2 * k);
    r.PrevHigh = Lane(prevHigh, 2 * k);
    r.PrevDiff = Lane(prevDiff, 2 * k);
    r.In = Lane(x, 2 * k);
  }
}

template int VECTOR_KERNEL(RunZoneStereoVector)<true>(KernelState&, const FilterCoefficients&, const Zone&,
                                                      std::int16_t*, int, int, bool&);
template int VECTOR_KERNEL(RunZoneStereoVector)<false>(KernelState&, const FilterCoefficients&, const Zone&,
                                                       std::int16_t*, int, int, bool&);
