#include "EnhanceFilter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "EnhanceKernel.h"
#include "FilterCoefficients.h"

// Speed notes. Taken literally, every frame waits for the one before it:
// the adaptive gains depend on the output peak, the output on the gains and
// the low-pass coefficient, and the coefficient on the slow gain. What the
// adaptation does in a frame depends only on which of three zones (below the
// low threshold, between, above the high one) the peak falls into, and the
// peak changes zone rarely. So the kernel assumes the zone of the previous
// frame, which turns the gain updates into short chains of their own, and
// checks each frame's real peak against that zone; when the peak leaves it,
// that frame's adaptation is redone exactly and the kernel starts again with
// the new zone. The samples are the same as those of the literal order.

namespace {

KernelState Load(const EnhanceFilter& f) {
  // clang-format off
  KernelState s{f.InGain, f.OutGain, f.TrebleGain, f.BassGain, f.EnhanceGain,
                f.LowpassCoef, f.FastGain, f.SlowGain, f.OutputPeak, {}, {}, {}, {}, {}, {}};
  // clang-format on
  for (int k = 0; k < 2; ++k) {
    s.prevHigh[k] = f.Channel[k].PrevHigh;
    s.prevDiff[k] = f.Channel[k].PrevDiff;
    s.low1[k] = f.Channel[k].Low1;
    s.low2[k] = f.Channel[k].Low2;
    s.in[k] = f.Channel[k].In;
    s.out[k] = f.Channel[k].Out;
  }
  return s;
}

void Store(const KernelState& s, EnhanceFilter& f) {
  f.InGain = s.inGain;
  f.OutGain = s.outGain;
  f.TrebleGain = s.trebleGain;
  f.BassGain = s.bassGain;
  f.EnhanceGain = s.enhanceGain;
  f.LowpassCoef = s.coef;
  f.FastGain = s.fast;
  f.SlowGain = s.slow;
  f.OutputPeak = s.peak;
  for (int k = 0; k < 2; ++k) {
    f.Channel[k].PrevHigh = s.prevHigh[k];
    f.Channel[k].PrevDiff = s.prevDiff[k];
    f.Channel[k].Low1 = s.low1[k];
    f.Channel[k].Low2 = s.low2[k];
    f.Channel[k].In = s.in[k];
    f.Channel[k].Out = s.out[k];
  }
}

// The adaptation of one frame exactly as defined: fall above the high
// threshold (never below the floor), rise below the low one (never above the
// cap), hold between.
void Adapt(const FilterCoefficients& c, KernelState& s) {
  if (s.peak > c.FastHigh) s.fast = std::max(s.fast - c.FastDown, c.FastFloor);
  if (s.peak < c.FastLow) s.fast = std::min(s.fast + c.FastUp, c.FastCap);
  if (s.peak > c.SlowHigh) s.slow = std::max(s.slow - c.SlowDown, c.SlowFloor);
  if (s.peak < c.SlowLow) s.slow = std::min(s.slow + c.SlowUp, c.SlowCap);
}

void NarrowToZoneOf(Fix peak, Fix lowThreshold, Fix highThreshold, ZoneRule fall, ZoneRule rise, ZoneRule& rule,
                    Zone& zone) {
  if (peak > highThreshold) {
    rule = fall;
    zone.bandLow = std::max(zone.bandLow, highThreshold + 1);
  } else if (peak < lowThreshold) {
    rule = rise;
    zone.bandHigh = std::min(zone.bandHigh, lowThreshold - 1);
  } else {
    rule = {};
    zone.bandLow = std::max(zone.bandLow, lowThreshold);
    zone.bandHigh = std::min(zone.bandHigh, highThreshold);
  }
}

Zone ZoneOf(const FilterCoefficients& c, Fix peak) {
  Zone zone;
  NarrowToZoneOf(peak, c.FastLow, c.FastHigh, {-c.FastDown, c.FastFloor, INT_MAX}, {c.FastUp, INT_MIN, c.FastCap},
                 zone.fast, zone);
  NarrowToZoneOf(peak, c.SlowLow, c.SlowHigh, {-c.SlowDown, c.SlowFloor, INT_MAX}, {c.SlowUp, INT_MIN, c.SlowCap},
                 zone.slow, zone);
  return zone;
}

// Fixed-point division by 2^shift, truncating toward zero.
template <int kShift>
inline Fix DivPow2(Fix v) {
  return v / (1 << kShift);
}

// The registers of one channel, as locals of the kernel.
struct ChannelVars {
  Fix prevHigh, prevDiff, low1, low2;
};

// The gains one frame uses for both channels.
struct FrameGains {
  Fix coef, bass, treble, fast, slow, enhance;
};

// Steps one channel of a frame; returns its output before OutGain.
template <bool kUnity>
[[gnu::always_inline]] inline Fix StepChannel(ChannelVars& r, Fix x, const FrameGains& g) {
  const Fix l1 = WrapAdd(FixMul(WrapSub(x, r.low1), g.coef), r.low1);
  const Fix l2 = WrapAdd(FixMul(WrapSub(l1, r.low2), g.coef), r.low2);
  r.low1 = l1;
  r.low2 = l2;
  const Fix bass = WrapScale(FixMul(l2, g.bass), 3);
  const Fix h = FixMul(x, g.treble);
  const Fix d = WrapSub(r.prevHigh, h);
  r.prevHigh = h;
  // prevDiff - d is the second difference of the high path.
  const Fix v = WrapAdd(WrapSub(r.prevDiff, d), bass);
  r.prevDiff = d;
  Fix w = FixMul(v, g.fast);
  if constexpr (!kUnity) w = FixMul(FixMul(w, g.slow), g.enhance);
  return WrapSub(x, WrapScale(w, 16));
}

// Scales, clips and stores one output sample; true when it had to be clipped.
template <bool kUnity>
[[gnu::always_inline]] inline bool Emit(std::int16_t& sample, Fix out, Fix outGain) {
  const Fix o = kUnity ? DivPow2<8>(out) : DivPow2<8>(FixMul(out, outGain));
  sample = static_cast<std::int16_t>(std::clamp<Fix>(o, -32768, 32767));
  return static_cast<std::uint32_t>(o + 32768) > 65535u;
}

// Runs frames [begin, count) in the given zone. Returns `count` when all ran;
// otherwise the index of the frame whose peak left the zone: that frame is
// complete except for its adaptation, which the caller does exactly.
//
// kGliding: the five level and path gains still move toward their targets.
// kUnity: enhancement, output and slow gains are exactly 1.0 and stay so, so
// their multiplications are identities and can be left out, and the low-pass
// coefficient has settled on the target that a slow gain of 1.0 gives.
//
// Everything the loop reads is copied into locals first: the coefficient
// record is int32 like the filter's registers, so through references the
// compiler would have to reload it after every register write.
template <int kChannels, bool kGliding, bool kUnity>
[[gnu::noinline]] int RunZone(KernelState& state, const FilterCoefficients& c, const FilterTargets& t, const Zone& zone,
                              std::int16_t* io, int begin, int count, bool& clipped) {
  [[maybe_unused]] const Fix coefSlope = c.CoefSlope, coefBase = c.CoefBase;
  const Fix peakDecay = c.PeakDecay;
  const Fix inTarget = t.InGainTarget, outTarget = t.OutGainTarget, trebleTarget = t.TrebleTarget,
            bassTarget = t.BassTarget, enhanceTarget = t.EnhanceTarget;
  const ZoneRule fastRule = zone.fast, slowRule = zone.slow;
  const Fix bandLow = zone.bandLow, bandHigh = zone.bandHigh;

  Fix inGain = state.inGain, outGain = state.outGain, coef = state.coef, peak = state.peak;
  FrameGains g{coef, state.bassGain, state.trebleGain, state.fast, state.slow, state.enhanceGain};
  ChannelVars ch0{state.prevHigh[0], state.prevDiff[0], state.low1[0], state.low2[0]};
  ChannelVars ch1{state.prevHigh[1], state.prevDiff[1], state.low1[1], state.low2[1]};
  Fix in0 = state.in[0], in1 = state.in[1], out0 = state.out[0], out1 = state.out[1];
  bool clip = false;

  int n = begin;
  for (; n < count; ++n) {
    std::int16_t* frame = io + n * kChannels;
    // The input gain of the previous frame scales this frame's samples.
    in0 = FixMul(Fix{frame[0]} * 256, inGain);
    if constexpr (kChannels == 2) in1 = FixMul(Fix{frame[1]} * 256, inGain);

    // The low-pass corner follows the slow gain from before this frame's
    // adaptation.
    if constexpr (!kUnity) {
      Approach(coef, WrapAdd(FixMul(g.slow, coefSlope), coefBase));
      g.coef = coef;
    }
    peak = std::max<Fix>(0, peak - peakDecay);
    if constexpr (kGliding) {
      Approach(inGain, inTarget);
      Approach(outGain, outTarget);
      Approach(g.treble, trebleTarget);
      Approach(g.bass, bassTarget);
      Approach(g.enhance, enhanceTarget);
    }

    // Only a positive output raises the peak.
    out0 = StepChannel<kUnity>(ch0, in0, g);
    peak = std::max(peak, DivPow2<4>(out0));
    clip |= Emit<kUnity>(frame[0], out0, outGain);
    if constexpr (kChannels == 2) {
      out1 = StepChannel<kUnity>(ch1, in1, g);
      peak = std::max(peak, DivPow2<4>(out1));
      clip |= Emit<kUnity>(frame[1], out1, outGain);
    }

    if (peak < bandLow || peak > bandHigh) break;
    g.fast = Follow(g.fast, fastRule);
    if constexpr (!kUnity) g.slow = Follow(g.slow, slowRule);
  }

  state.inGain = inGain;
  state.outGain = outGain;
  state.trebleGain = g.treble;
  state.bassGain = g.bass;
  state.enhanceGain = g.enhance;
  state.coef = coef;
  state.fast = g.fast;
  state.slow = g.slow;
  state.peak = peak;
  const ChannelVars* vars[2] = {&ch0, &ch1};
  for (int k = 0; k < 2; ++k) {
    state.prevHigh[k] = vars[k]->prevHigh;
    state.prevDiff[k] = vars[k]->prevDiff;
    state.low1[k] = vars[k]->low1;
    state.low2[k] = vars[k]->low2;
  }
  state.in[0] = in0;
  state.in[1] = in1;
  state.out[0] = out0;
  state.out[1] = out1;
  clipped |= clip;
  return n;
}

bool AllSettled(const EnhanceFilter& f) {
  const FilterTargets& t = f.Targets;
  return IsSettled(f.InGain, t.InGainTarget) && IsSettled(f.OutGain, t.OutGainTarget) &&
         IsSettled(f.TrebleGain, t.TrebleTarget) && IsSettled(f.BassGain, t.BassTarget) &&
         IsSettled(f.EnhanceGain, t.EnhanceTarget);
}

// Whether the enhancement, output and slow gains are exactly 1.0 and stay so
// in this zone, and the low-pass coefficient has settled on the target a
// slow gain of 1.0 gives; the level and path gains must have settled too.
bool IsUnity(const KernelState& s, const Zone& zone, const FilterCoefficients& c) {
  return s.enhanceGain == kFixOne && s.outGain == kFixOne && s.slow == kFixOne &&
         Follow(kFixOne, zone.slow) == kFixOne && IsSettled(s.coef, WrapAdd(FixMul(kFixOne, c.CoefSlope), c.CoefBase));
}

template <int kChannels>
bool ProcessFrames(EnhanceFilter& f, std::int16_t* io, int count) {
  if (count <= 0) return false;
  const FilterCoefficients& c = f.CoefficientRecord();
  [[maybe_unused]] const FilterKernel kernel = KernelToRun(f.Kernel);
  // The targets do not change during a block, so gains that have settled on
  // them stay put for the whole block.
  const bool gliding = !AllSettled(f);
  KernelState s = Load(f);
  bool clipped = false;
  int n = 0;
  while (n < count) {
    const Zone zone = ZoneOf(c, s.peak);
    const bool unity = !gliding && IsUnity(s, zone, c);
    if (gliding) {
      n = RunZone<kChannels, true, false>(s, c, f.Targets, zone, io, n, count, clipped);
#if RUVOWF_VECTOR_KERNEL
    } else if (kChannels == 2 && kernel >= FilterKernel::Vector) {
      if (kernel >= FilterKernel::Wide) {
        n = unity ? RunZoneStereoVectorWide<true>(s, c, zone, io, n, count, clipped)
                  : RunZoneStereoVectorWide<false>(s, c, zone, io, n, count, clipped);
      } else {
        n = unity ? RunZoneStereoVector<true>(s, c, zone, io, n, count, clipped)
                  : RunZoneStereoVector<false>(s, c, zone, io, n, count, clipped);
      }
#endif
    } else if (unity) {
      n = RunZone<kChannels, false, true>(s, c, f.Targets, zone, io, n, count, clipped);
    } else {
      n = RunZone<kChannels, false, false>(s, c, f.Targets, zone, io, n, count, clipped);
    }
    if (n < count) {
      Adapt(c, s);
      ++n;
    }
  }
  Store(s, f);
  return clipped;
}

template <int kChannels>
bool Analyse(EnhanceFilter& f, const std::int16_t* in, int count, PeakStats& stats) {
  if (count <= 0) return false;
  const Fix coef = f.LowpassCoef;  // the analysis never moves it
  for (int n = 0; n < count; ++n) {
    for (int k = 0; k < kChannels; ++k) {
      ChannelRegisters& r = f.Channel[k];
      const Fix x = Fix{in[n * kChannels + k]} * 256;
      r.In = x;
      const Fix l1 = WrapAdd(FixMul(WrapSub(x, r.Low1), coef), r.Low1);
      const Fix l2 = WrapAdd(FixMul(WrapSub(l1, r.Low2), coef), r.Low2);
      r.Low1 = l1;
      r.Low2 = l2;
      // The high path of the analysis is the raw input, without TrebleGain.
      const Fix d = WrapSub(r.PrevHigh, x);
      r.PrevHigh = x;
      const Fix second = WrapSub(r.PrevDiff, d);
      r.PrevDiff = d;
      OfferPeakCandidate(stats, {second, l2, x});
    }
  }
  return false;
}

}  // namespace

FilterKernel KernelToRun(FilterKernel choice) {
#if RUVOWF_VECTOR_KERNEL
  static const FilterKernel fastest = __builtin_cpu_supports("avx2")     ? FilterKernel::WideGuessing
                                      : __builtin_cpu_supports("sse4.1") ? FilterKernel::Vector
                                                                         : FilterKernel::Portable;
  return std::min(choice, fastest);
#else
  (void)choice;
  return FilterKernel::Portable;
#endif
}

void EnhanceFilter::SetParameters(double bassShare, double trebleShare, double amount, double level) {
  Targets = TargetsFor(bassShare, trebleShare, amount, level, CoefficientRecord());
}

void EnhanceFilter::Reset() {
  const FilterCoefficients& c = CoefficientRecord();
  LowpassCoef = WrapScale(c.CoefSlope, 2);
  FastGain = SoftStart ? 0 : kFixOne;
  SlowGain = kFixOne;
  OutputPeak = 0;
  InGain = Targets.InGainTarget;
  OutGain = Targets.OutGainTarget;
  TrebleGain = Targets.TrebleTarget;
  BassGain = Targets.BassTarget;
  EnhanceGain = Targets.EnhanceTarget;
  Channel[0] = {};
  Channel[1] = {};
}

bool EnhanceFilter::ProcessMono(std::int16_t* samples, int count) { return ProcessFrames<1>(*this, samples, count); }

bool EnhanceFilter::ProcessStereo(std::int16_t* frames, int count) { return ProcessFrames<2>(*this, frames, count); }

bool EnhanceFilter::Process(std::int16_t* io, int count, int channels) {
  return channels == 2 ? ProcessFrames<2>(*this, io, count) : ProcessFrames<1>(*this, io, count);
}

std::pair<bool, bool> ProcessPair(EnhanceFilter& a, std::int16_t* ioA, EnhanceFilter& b, std::int16_t* ioB, int count,
                                  int channels) {
  if (count <= 0) return {false, false};
  bool clippedA = false, clippedB = false;
  int n = 0;
#if RUVOWF_VECTOR_KERNEL
  const FilterCoefficients& c = a.CoefficientRecord();
  // The pair runs only where both may run the wide kernel on the same
  // constants, both gains and targets have settled (a gliding filter takes
  // the plain kernel) and both are in the same mode.
  if (PairsRunTogether(a) && PairsRunTogether(b) && &c == &b.CoefficientRecord() && AllSettled(a) && AllSettled(b)) {
    KernelState sa = Load(a), sb = Load(b);
    while (n < count) {
      const Zone za = ZoneOf(c, sa.peak), zb = ZoneOf(c, sb.peak);
      const bool unity = IsUnity(sa, za, c);
      if (unity != IsUnity(sb, zb, c)) break;
      if (channels == 2) {
        n = unity ? RunZonePair<true>(sa, za, ioA, sb, zb, ioB, n, count, c, clippedA, clippedB)
                  : RunZonePair<false>(sa, za, ioA, sb, zb, ioB, n, count, c, clippedA, clippedB);
      } else {
        n = unity ? RunZoneMonoPair<true>(sa, za, ioA, sb, zb, ioB, n, count, c, clippedA, clippedB)
                  : RunZoneMonoPair<false>(sa, za, ioA, sb, zb, ioB, n, count, c, clippedA, clippedB);
      }
      if (n < count) {
        // Exact for the stream whose peak stayed in its zone too.
        Adapt(c, sa);
        Adapt(c, sb);
        ++n;
      }
    }
    Store(sa, a);
    Store(sb, b);
  }
#endif
  if (n < count) {
    clippedA |= a.Process(ioA + channels * n, count - n, channels);
    clippedB |= b.Process(ioB + channels * n, count - n, channels);
  }
  return {clippedA, clippedB};
}

bool PairsRunTogether(const EnhanceFilter& filter) { return KernelToRun(filter.Kernel) >= FilterKernel::Wide; }

bool EnhanceFilter::AnalyseMono(const std::int16_t* samples, int count, PeakStats& stats) {
  return Analyse<1>(*this, samples, count, stats);
}

bool EnhanceFilter::AnalyseStereo(const std::int16_t* frames, int count, PeakStats& stats) {
#if RUVOWF_VECTOR_KERNEL
  const FilterKernel kernel = KernelToRun(Kernel);
  if (kernel >= FilterKernel::Wide) {
    AnalyseStereoVectorWide(*this, frames, count, stats);
    return false;
  }
  if (kernel >= FilterKernel::Vector) {
    AnalyseStereoVector(*this, frames, count, stats);
    return false;
  }
#endif
  return Analyse<2>(*this, frames, count, stats);
}
