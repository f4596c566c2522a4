// Two filters at once, in the lanes of one register.
//
// The stereo vector kernel leaves the processor waiting on its chains of
// multiplications for much of each frame; running a second, independent
// filter in other lanes of the same instructions fills that wait, so two
// frames take about one and a half frames' time. Two stereo filters share an
// AVX2 register (stream A's channels in lanes 0 and 2, stream B's in lanes 4
// and 6); two mono filters share an SSE register (A in lane 0, B in lane 2),
// where the stereo kernel has its two channels. Every step is the stereo
// vector kernel's (KernelSteps.h), lane for lane, so each stream gets
// exactly the samples and the state it would get alone.
//
// This file is compiled for AVX2; nothing in it runs unless KernelToRun()
// gave the wide kernel, which only a processor that has AVX2 gives.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "EnhanceKernel.h"
#include "KernelSteps.h"

namespace {

// Where two stereo filters sit: A in the lower half of a 256-bit register,
// B in the upper one, each with its channels in lanes 0 and 2 of its half.
struct StereoPair {
  using W = Lanes256;
  static constexpr int kChannels = 2;
  static constexpr int kLaneA = 0, kLaneB = 4;  // each stream's first channel

  static __m256i Both(Fix a, Fix b) { return _mm256_set_m128i(_mm_set1_epi32(b), _mm_set1_epi32(a)); }
  static __m256i Registers(const Fix (&a)[2], const Fix (&b)[2]) {
    return _mm256_setr_epi32(a[0], 0, a[1], 0, b[0], 0, b[1], 0);
  }
  // Each frame's two samples, as sample x 2^16 in lanes 0 and 2 of each half.
  static __m256i Samples(const std::int16_t* frameA, const std::int16_t* frameB) {
    static const __m256i spread = _mm256_setr_epi8(-1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1,  //
                                                   -1, -1, 0, 1, -1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1);
    std::int32_t pairA, pairB;
    std::memcpy(&pairA, frameA, sizeof pairA);
    std::memcpy(&pairB, frameB, sizeof pairB);
    return _mm256_shuffle_epi8(_mm256_set_m128i(_mm_cvtsi32_si128(pairB), _mm_cvtsi32_si128(pairA)), spread);
  }
  // The larger channel of each stream, divided by 16 and rounded down.
  static void Peaks(__m256i out, Fix& a, Fix& b) {
    const __m256i larger = LargerChannel(out);
    a = _mm256_cvtsi256_si32(larger);
    b = _mm_cvtsi128_si32(_mm256_extracti128_si256(larger, 1));
  }
  // Output samples in lanes 0 and 1 of each half, saturated to 16 bits.
  static void Store(__m256i o, std::int16_t* frameA, std::int16_t* frameB) {
    const __m256i packed = _mm256_packs_epi32(o, o);
    const std::int32_t outA = _mm256_cvtsi256_si32(packed);
    const std::int32_t outB = _mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1));
    std::memcpy(frameA, &outA, sizeof outA);
    std::memcpy(frameB, &outB, sizeof outB);
  }
};

// Where two mono filters sit: A in lane 0, B in lane 2 of a 128-bit register.
struct MonoPair {
  using W = Lanes128;
  static constexpr int kChannels = 1;
  static constexpr int kLaneA = 0, kLaneB = 2;

  static __m128i Both(Fix a, Fix b) { return _mm_setr_epi32(a, a, b, b); }
  static __m128i Registers(const Fix (&a)[2], const Fix (&b)[2]) { return Both(a[0], b[0]); }
  static __m128i Samples(const std::int16_t* sampleA, const std::int16_t* sampleB) {
    const std::uint32_t pair =
        static_cast<std::uint16_t>(*sampleA) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(*sampleB)) << 16;
    return SampleTops(static_cast<std::int32_t>(pair));
  }
  static void Peaks(__m128i out, Fix& a, Fix& b) {
    const __m128i sixteenth = _mm_srai_epi32(out, 4);
    a = _mm_cvtsi128_si32(sixteenth);
    b = _mm_extract_epi32(sixteenth, 2);
  }
  static void Store(__m128i o, std::int16_t* sampleA, std::int16_t* sampleB) {
    const auto packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi32(o, o)));
    *sampleA = static_cast<std::int16_t>(packed & 0xFFFFu);
    *sampleB = static_cast<std::int16_t>(packed >> 16);
  }
};

// The lanes of a register of width W, as values.
template <typename W>
struct LaneValues {
  explicit LaneValues(typename W::V v) { std::memcpy(lane, &v, sizeof v); }
  Fix lane[sizeof(typename W::V) / sizeof(Fix)];
};

// Channel k of each stream into a and b.
template <typename Layout>
void PutChannels(typename Layout::W::V v, Fix (&a)[2], Fix (&b)[2]) {
  const LaneValues<typename Layout::W> lanes(v);
  for (int k = 0; k < Layout::kChannels; ++k) {
    a[k] = lanes.lane[Layout::kLaneA + 2 * k];
    b[k] = lanes.lane[Layout::kLaneB + 2 * k];
  }
}

// Output lanes of one stream outside the 16-bit range; the outputs of a
// stream's channels sit in the first kChannels lanes of its half.
template <typename Layout>
bool Clipped(typename Layout::W::V lowest, typename Layout::W::V highest, int firstLane) {
  const LaneValues<typename Layout::W> low(lowest), high(highest);
  bool clipped = false;
  for (int k = 0; k < Layout::kChannels; ++k) {
    clipped |= low.lane[firstLane + k] < -32768 || high.lane[firstLane + k] > 32767;
  }
  return clipped;
}

template <typename Layout, bool kUnity>
int RunPair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb, std::int16_t* ioB,
            int begin, int count, const FilterCoefficients& c, bool& clippedA, bool& clippedB) {
  using V = typename Layout::W::V;
  constexpr int kChannels = Layout::kChannels;
  [[maybe_unused]] const Fix coefSlope = c.CoefSlope, coefBase = c.CoefBase;
  const Fix peakDecay = c.PeakDecay;
  const Fix bandLowA = za.bandLow, bandLowB = zb.bandLow;
  const std::uint32_t bandWidthA = BandWidth(za), bandWidthB = BandWidth(zb);
  [[maybe_unused]] const ZoneRule slowRuleA = za.slow, slowRuleB = zb.slow;

  const V inGain = Layout::Both(sa.inGain, sb.inGain);
  const V fastStep = Layout::Both(za.fast.step, zb.fast.step);
  const V fastLow = Layout::Both(za.fast.low, zb.fast.low);
  const V fastHigh = Layout::Both(za.fast.high, zb.fast.high);
  Fix coefA = sa.coef, coefB = sb.coef, slowA = sa.slow, slowB = sb.slow, peakA = sa.peak, peakB = sb.peak;
  GainLanes<typename Layout::W> g{Layout::Both(coefA, coefB),
                                  Layout::Both(sa.bassGain, sb.bassGain),
                                  Layout::Both(sa.trebleGain, sb.trebleGain),
                                  Layout::Both(sa.fast, sb.fast),
                                  Layout::Both(slowA, slowB),
                                  Layout::Both(sa.enhanceGain, sb.enhanceGain),
                                  Layout::Both(sa.outGain, sb.outGain)};
  ChannelLanes<typename Layout::W> r{Layout::Registers(sa.low1, sb.low1), Layout::Registers(sa.low2, sb.low2),
                                     Layout::Registers(sa.prevHigh, sb.prevHigh),
                                     Layout::Registers(sa.prevDiff, sb.prevDiff)};
  V x = Layout::Registers(sa.in, sb.in);
  V out = Layout::Registers(sa.out, sb.out);
  V lowest = Layout::Both(-32768, -32768);
  V highest = Layout::Both(32767, 32767);

  int n = begin;
  for (; n < count; ++n) {
    std::int16_t* frameA = ioA + kChannels * n;
    std::int16_t* frameB = ioB + kChannels * n;
    // FixMul(s x 256, g) is the low 32 bits of (s x 2^16) x g / 2^32.
    x = FixMulHigh(Layout::Samples(frameA, frameB), inGain);

    if constexpr (!kUnity) {
      Approach(coefA, WrapAdd(FixMul(slowA, coefSlope), coefBase));
      Approach(coefB, WrapAdd(FixMul(slowB, coefSlope), coefBase));
      g.coef = Layout::Both(coefA, coefB);
      g.slow = Layout::Both(slowA, slowB);
    }
    const Fix decayedA = std::max<Fix>(0, peakA - peakDecay);
    const Fix decayedB = std::max<Fix>(0, peakB - peakDecay);
    out = StepFrame<kUnity>(x, r, g);
    // Only a positive output raises the peak, so flooring instead of
    // truncating the division by 16 changes nothing.
    Fix outA = 0, outB = 0;
    Layout::Peaks(out, outA, outB);
    peakA = std::max(decayedA, outA);
    peakB = std::max(decayedB, outB);

    const V o = OutputSamples<kUnity>(out, g);
    lowest = Min(lowest, o);
    highest = Max(highest, o);
    Layout::Store(o, frameA, frameB);  // saturates like the clip

    if (LeftBand(peakA, bandLowA, bandWidthA) | LeftBand(peakB, bandLowB, bandWidthB)) break;
    g.fast = Min(Max(Add(g.fast, fastStep), fastLow), fastHigh);
    if constexpr (!kUnity) {
      slowA = Follow(slowA, slowRuleA);
      slowB = Follow(slowB, slowRuleB);
    }
  }

  const LaneValues<typename Layout::W> fast(g.fast);
  sa.fast = fast.lane[Layout::kLaneA];
  sb.fast = fast.lane[Layout::kLaneB];
  sa.coef = coefA;
  sb.coef = coefB;
  sa.slow = slowA;
  sb.slow = slowB;
  sa.peak = peakA;
  sb.peak = peakB;
  PutChannels<Layout>(r.low1, sa.low1, sb.low1);
  PutChannels<Layout>(r.low2, sa.low2, sb.low2);
  PutChannels<Layout>(r.prevHigh, sa.prevHigh, sb.prevHigh);
  PutChannels<Layout>(r.prevDiff, sa.prevDiff, sb.prevDiff);
  PutChannels<Layout>(x, sa.in, sb.in);
  PutChannels<Layout>(out, sa.out, sb.out);
  clippedA |= Clipped<Layout>(lowest, highest, Layout::kLaneA);
  clippedB |= Clipped<Layout>(lowest, highest, Layout::kLaneB);
  return n;
}

}  // namespace

template <bool kUnity>
int RunZonePair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb, std::int16_t* ioB,
                int begin, int count, const FilterCoefficients& c, bool& clippedA, bool& clippedB) {
  return RunPair<StereoPair, kUnity>(sa, za, ioA, sb, zb, ioB, begin, count, c, clippedA, clippedB);
}

template <bool kUnity>
int RunZoneMonoPair(KernelState& sa, const Zone& za, std::int16_t* ioA, KernelState& sb, const Zone& zb,
                    std::int16_t* ioB, int begin, int count, const FilterCoefficients& c, bool& clippedA,
                    bool& clippedB) {
  return RunPair<MonoPair, kUnity>(sa, za, ioA, sb, zb, ioB, begin, count, c, clippedA, clippedB);
}

template int RunZonePair<true>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*, int,
                               int, const FilterCoefficients&, bool&, bool&);
template int RunZonePair<false>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*, int,
                                int, const FilterCoefficients&, bool&, bool&);
template int RunZoneMonoPair<true>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*,
                                   int, int, const FilterCoefficients&, bool&, bool&);
template int RunZoneMonoPair<false>(KernelState&, const Zone&, std::int16_t*, KernelState&, const Zone&, std::int16_t*,
                                    int, int, const FilterCoefficients&, bool&, bool&);
