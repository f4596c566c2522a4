#include "EnhanceFilter.h"

#include <algorithm>
#include <cstdlib>

#include "FilterCoefficients.h"

namespace {

// The state of one filter step held in locals for the length of a block, so
// the compiler keeps it in registers instead of reloading it through `this`.
struct StepState {
  Fix inGain, outGain, trebleGain, bassGain, enhanceGain;
  Fix coef, fast, slow, peak;
};

struct ChannelState {
  Fix prevHigh, prevDiff, low1, low2;
};

// Gains that do not move during the block (every gain already settled on its
// target) need no Approach per frame; the caller decides which kernel runs.
template <int kChannels, bool kGliding>
bool RunBlock(EnhanceFilter& f, const FilterCoefficients& c, std::int16_t* io, int count) {
  StepState s{f.InGain, f.OutGain,  f.TrebleGain, f.BassGain,  f.EnhanceGain,
              f.LowpassCoef, f.FastGain, f.SlowGain, f.OutputPeak};
  ChannelState ch[kChannels];
  for (int k = 0; k < kChannels; ++k) {
    ch[k] = {f.Channel[k].PrevHigh, f.Channel[k].PrevDiff, f.Channel[k].Low1, f.Channel[k].Low2};
  }
  Fix lastIn[kChannels] = {};
  Fix lastOut[kChannels] = {};
  bool clipped = false;

  for (int n = 0; n < count; ++n) {
    std::int16_t* frame = io + n * kChannels;
    Fix x[kChannels];
    for (int k = 0; k < kChannels; ++k) {
      // The input gain of the previous step scales this sample.
      x[k] = FixMul(Fix{frame[k]} * 256, s.inGain);
    }

    // The low-pass corner follows the slow gain from before this step's
    // adaptation.
    Approach(s.coef, WrapAdd(FixMul(s.slow, c.CoefSlope), c.CoefBase));
    s.peak = std::max<Fix>(0, s.peak - c.PeakDecay);
    if constexpr (kGliding) {
      Approach(s.inGain, c.InGainTarget);
      Approach(s.outGain, c.OutGainTarget);
      Approach(s.trebleGain, c.TrebleTarget);
      Approach(s.bassGain, c.BassTarget);
      Approach(s.enhanceGain, c.EnhanceTarget);
    }

    Fix out[kChannels];
    for (int k = 0; k < kChannels; ++k) {
      ChannelState& r = ch[k];
      const Fix l1 = WrapAdd(FixMul(WrapSub(x[k], r.low1), s.coef), r.low1);
      const Fix l2 = WrapAdd(FixMul(WrapSub(l1, r.low2), s.coef), r.low2);
      r.low1 = l1;
      r.low2 = l2;
      const Fix bass = WrapScale(FixMul(l2, s.bassGain), 3);
      const Fix h = FixMul(x[k], s.trebleGain);
      const Fix d = WrapSub(r.prevHigh, h);
      r.prevHigh = h;
      // prevDiff - d is the second difference of the high path.
      const Fix v = WrapAdd(WrapSub(r.prevDiff, d), bass);
      r.prevDiff = d;
      const Fix w = FixMul(FixMul(v, s.fast), s.slow);
      out[k] = WrapSub(x[k], WrapScale(FixMul(w, s.enhanceGain), 16));
      // Only a positive output raises the peak; `/` truncates toward zero.
      s.peak = std::max(s.peak, out[k] / 16);
    }

    // Both channels have updated the peak before either gain adapts.
    if (s.peak > c.FastHigh) s.fast = std::max(s.fast - c.FastDown, c.FastFloor);
    if (s.peak < c.FastLow) s.fast = std::min(s.fast + c.FastUp, c.FastCap);
    if (s.peak > c.SlowHigh) s.slow = std::max(s.slow - c.SlowDown, c.SlowFloor);
    if (s.peak < c.SlowLow) s.slow = std::min(s.slow + c.SlowUp, c.SlowCap);

    for (int k = 0; k < kChannels; ++k) {
      const Fix o = FixMul(out[k], s.outGain) / 256;
      const Fix held = std::clamp<Fix>(o, -32768, 32767);
      clipped |= (held != o);
      frame[k] = static_cast<std::int16_t>(held);
      lastIn[k] = x[k];
      lastOut[k] = out[k];
    }
  }

  f.InGain = s.inGain;
  f.OutGain = s.outGain;
  f.TrebleGain = s.trebleGain;
  f.BassGain = s.bassGain;
  f.EnhanceGain = s.enhanceGain;
  f.LowpassCoef = s.coef;
  f.FastGain = s.fast;
  f.SlowGain = s.slow;
  f.OutputPeak = s.peak;
  for (int k = 0; k < kChannels; ++k) {
    ChannelRegisters& r = f.Channel[k];
    r.PrevHigh = ch[k].prevHigh;
    r.PrevDiff = ch[k].prevDiff;
    r.Low1 = ch[k].low1;
    r.Low2 = ch[k].low2;
    r.In = lastIn[k];
    r.Out = lastOut[k];
  }
  return clipped;
}

template <int kChannels>
bool Process(EnhanceFilter& f, std::int16_t* io, int count) {
  if (count <= 0) return false;
  const FilterCoefficients& c = Coefficients();
  const bool settled = IsSettled(f.InGain, c.InGainTarget) && IsSettled(f.OutGain, c.OutGainTarget) &&
                       IsSettled(f.TrebleGain, c.TrebleTarget) && IsSettled(f.BassGain, c.BassTarget) &&
                       IsSettled(f.EnhanceGain, c.EnhanceTarget);
  return settled ? RunBlock<kChannels, false>(f, c, io, count) : RunBlock<kChannels, true>(f, c, io, count);
}

// |a| < |b| without overflow at -2^31.
bool SmallerMagnitude(Fix a, Fix b) { return std::llabs(std::int64_t{a}) < std::llabs(std::int64_t{b}); }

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
      // Strict comparisons: among equal candidates the earliest one stays.
      const PeakSample candidate{second, l2, x};
      if (SmallerMagnitude(stats.LowPeak.Low, l2)) stats.LowPeak = candidate;
      if (SmallerMagnitude(stats.HighPeak.SecondDiff, second)) stats.HighPeak = candidate;
      if (SmallerMagnitude(stats.InPeak.In, x)) stats.InPeak = candidate;
    }
  }
  return false;
}

}  // namespace

void EnhanceFilter::Reset() {
  const FilterCoefficients& c = Coefficients();
  LowpassCoef = WrapScale(c.CoefSlope, 2);
  FastGain = SoftStart ? 0 : kFixOne;
  SlowGain = kFixOne;
  OutputPeak = 0;
  InGain = c.InGainTarget;
  OutGain = c.OutGainTarget;
  TrebleGain = c.TrebleTarget;
  BassGain = c.BassTarget;
  EnhanceGain = c.EnhanceTarget;
  Channel[0] = {};
  Channel[1] = {};
}

bool EnhanceFilter::ProcessMono(std::int16_t* samples, int count) { return Process<1>(*this, samples, count); }

bool EnhanceFilter::ProcessStereo(std::int16_t* frames, int count) { return Process<2>(*this, frames, count); }

bool EnhanceFilter::AnalyseMono(const std::int16_t* samples, int count, PeakStats& stats) {
  return Analyse<1>(*this, samples, count, stats);
}

bool EnhanceFilter::AnalyseStereo(const std::int16_t* frames, int count, PeakStats& stats) {
  return Analyse<2>(*this, frames, count, stats);
}
