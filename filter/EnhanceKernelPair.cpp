// Two stereo filters at once, one in each half of an AVX2 register.
//
// The stereo vector kernel leaves the processor waiting on its chains of
// multiplications for much of each frame; running a second, independent
// filter in the other half of the same instructions fills that wait, so two
// frames take about one and a half frames' time. Stream A's channels sit in
// lanes 0 and 2, stream B's in lanes 4 and 6; every step is the stereo
// vector kernel's (KernelSteps.h), lane for lane, so each stream gets exactly
// the samples and the state it would get alone.
//
// This file is compiled for AVX2; nothing in it runs unless HasWideKernel()
// said the processor has it.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "EnhanceKernel.h"
#include "KernelSteps.h"

namespace {

// a in every lane of the lower half, b in every lane of the upper one.
inline __m256i Both(Fix a, Fix b) { return _mm256_set_m128i(_mm_set1_epi32(b), _mm_set1_epi32(a)); }

inline __m256i Channels(const Fix (&a)[2], const Fix (&b)[2]) {
  return _mm256_setr_epi32(a[0], 0, a[1], 0, b[0], 0, b[1], 0);
}

struct Lanes {
  explicit Lanes(__m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane), v); }
  // Channel k of stream s (0 for A, 1 for B).
  Fix Channel(int s, int k) const { return lane[4 * s + 2 * k]; }
  Fix lane[8];
};

void StoreChannels(__m256i v, Fix (&a)[2], Fix (&b)[2]) {
  const Lanes lanes(v);
  for (int k = 0; k < 2; ++k) {
    a[k] = lanes.Channel(0, k);
    b[k] = lanes.Channel(1, k);
  }
}

inline bool LeftBand(Fix peak, Fix bandLow, std::uint32_t bandWidth) {
  return static_cast<std::uint32_t>(peak) - static_cast<std::uint32_t>(bandLow) > bandWidth;
}

inline std::uint32_t BandWidth(const Zone& zone) {
  return static_cast<std::uint32_t>(zone.bandHigh) - static_cast<std::uint32_t>(zone.bandLow);
}

}  // namespace

template <bool kUnity>
int RunZonePair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb, std::int16_t* ioB,
                int begin, int count, const FilterCoefficients& c, bool& clippedA, bool& clippedB) {
  [[maybe_unused]] const Fix coefSlope = c.CoefSlope, coefBase = c.CoefBase;
  const Fix peakDecay = c.PeakDecay;
  // Each zone holds the peak it was made for, so bandLow <= bandHigh.
  const Fix bandLowA = za.bandLow, bandLowB = zb.bandLow;
  const std::uint32_t bandWidthA = BandWidth(za), bandWidthB = BandWidth(zb);
  [[maybe_unused]] const ZoneRule slowRuleA = za.slow, slowRuleB = zb.slow;

  const __m256i inGain = Both(sa.inGain, sb.inGain);
  // A frame's two samples into the top halves of lanes 0 and 2 of each half.
  const __m256i spread = _mm256_setr_epi8(-1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1,  //
                                          -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1);
  const __m256i fastStep = Both(za.fast.step, zb.fast.step);
  const __m256i fastLow = Both(za.fast.low, zb.fast.low);
  const __m256i fastHigh = Both(za.fast.high, zb.fast.high);
  Fix coefA = sa.coef, coefB = sb.coef, slowA = sa.slow, slowB = sb.slow, peakA = sa.peak, peakB = sb.peak;
  GainLanes<Lanes256> g{Both(coefA, coefB),
                        Both(sa.bassGain, sb.bassGain),
                        Both(sa.trebleGain, sb.trebleGain),
                        Both(sa.fast, sb.fast),
                        Both(slowA, slowB),
                        Both(sa.enhanceGain, sb.enhanceGain),
                        Both(sa.outGain, sb.outGain)};
  ChannelLanes<Lanes256> r{Channels(sa.low1, sb.low1), Channels(sa.low2, sb.low2), Channels(sa.prevHigh, sb.prevHigh),
                           Channels(sa.prevDiff, sb.prevDiff)};
  __m256i x = Channels(sa.in, sb.in);
  __m256i out = Channels(sa.out, sb.out);
  __m256i lowest = _mm256_set1_epi32(-32768);
  __m256i highest = _mm256_set1_epi32(32767);

  int n = begin;
  for (; n < count; ++n) {
    std::int16_t* frameA = ioA + 2 * n;
    std::int16_t* frameB = ioB + 2 * n;
    std::int32_t pairA, pairB;
    std::memcpy(&pairA, frameA, sizeof pairA);
    std::memcpy(&pairB, frameB, sizeof pairB);
    const __m256i samples =
        _mm256_shuffle_epi8(_mm256_set_m128i(_mm_cvtsi32_si128(pairB), _mm_cvtsi32_si128(pairA)), spread);
    x = _mm256_srli_epi64(_mm256_mul_epi32(samples, inGain), 32);

    if constexpr (!kUnity) {
      Approach(coefA, WrapAdd(FixMul(slowA, coefSlope), coefBase));
      Approach(coefB, WrapAdd(FixMul(slowB, coefSlope), coefBase));
      g.coef = Both(coefA, coefB);
      g.slow = Both(slowA, slowB);
    }
    const Fix decayedA = std::max<Fix>(0, peakA - peakDecay);
    const Fix decayedB = std::max<Fix>(0, peakB - peakDecay);

    out = StepFrame<kUnity>(x, r, g);
    // Only a positive output raises the peak, so flooring instead of
    // truncating the division by 16 changes nothing.
    const __m256i larger = LargerChannel(out);
    peakA = std::max(decayedA, _mm256_cvtsi256_si32(larger));
    peakB = std::max(decayedB, _mm_cvtsi128_si32(_mm256_extracti128_si256(larger, 1)));

    const __m256i o = OutputSamples<kUnity>(out, g);
    lowest = Min(lowest, o);
    highest = Max(highest, o);
    const __m256i packed = _mm256_packs_epi32(o, o);  // saturates like the clip
    const std::int32_t outA = _mm256_cvtsi256_si32(packed);
    const std::int32_t outB = _mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1));
    std::memcpy(frameA, &outA, sizeof outA);
    std::memcpy(frameB, &outB, sizeof outB);

    if (LeftBand(peakA, bandLowA, bandWidthA) | LeftBand(peakB, bandLowB, bandWidthB)) break;
    g.fast = Min(Max(Add(g.fast, fastStep), fastLow), fastHigh);
    if constexpr (!kUnity) {
      slowA = Follow(slowA, slowRuleA);
      slowB = Follow(slowB, slowRuleB);
    }
  }

  const Lanes fast(g.fast);
  sa.fast = fast.lane[0];
  sb.fast = fast.lane[4];
  sa.coef = coefA;
  sb.coef = coefB;
  sa.slow = slowA;
  sb.slow = slowB;
  sa.peak = peakA;
  sb.peak = peakB;
  StoreChannels(r.low1, sa.low1, sb.low1);
  StoreChannels(r.low2, sa.low2, sb.low2);
  StoreChannels(r.prevHigh, sa.prevHigh, sb.prevHigh);
  StoreChannels(r.prevDiff, sa.prevDiff, sb.prevDiff);
  StoreChannels(x, sa.in, sb.in);
  StoreChannels(out, sa.out, sb.out);
  const Lanes low(lowest), high(highest);
  clippedA |= low.lane[0] < -32768 || low.lane[1] < -32768 || high.lane[0] > 32767 || high.lane[1] > 32767;
  clippedB |= low.lane[4] < -32768 || low.lane[5] < -32768 || high.lane[4] > 32767 || high.lane[5] > 32767;
  return n;
}

template int RunZonePair<true>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*, int,
                               int, const FilterCoefficients&, bool&, bool&);
template int RunZonePair<false>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*, int,
                                int, const FilterCoefficients&, bool&, bool&);
