#include "TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTaps = TruePeakMeter::kTaps;
constexpr int kFactor = 4;
constexpr int kLength = 49;  // taps of the whole filter

// Phase p (1 to 3) of the filter: tap t weighs the sample t places back.
// Tap j of the whole filter belongs to phase j % 4 at place j / 4; phase 0
// is 1 at the middle tap and 0 elsewhere, the sample itself.
struct PhaseTable {
  float c[kFactor - 1][kTaps];
  // No phase's output exceeds the largest input magnitude under its taps
  // times this (the largest sum of |tap|, with room for rounding).
  float bound = 0;
  PhaseTable() {
    for (int p = 1; p < kFactor; ++p) {
      for (int t = 0; t < kTaps; ++t) {
        const int j = kFactor * t + p;
        const double m = j - (kLength - 1) / 2.0;
        const double x = m * M_PI / kFactor;
        const double window = 0.5 * (1 - std::cos(2 * M_PI * j / (kLength - 1)));
        c[p - 1][t] = static_cast<float>(std::sin(x) / x * window);
      }
      float sum = 0;
      for (const float tap : c[p - 1]) sum += std::abs(tap);
      bound = std::max(bound, sum * 1.001f);
    }
  }
};

const PhaseTable& Phases() {
  static const PhaseTable table;
  return table;
}

// How far above its largest input magnitude, in integer steps, an output
// may lie.
float Reach() { return Phases().bound / 32768; }

// Whether the outputs of a group may pass `floor`: they look at most eleven
// samples back, so at the group's own samples and those of the group
// before (or the history, for the first).
bool MayPass(const std::int32_t* groupPeaks, std::size_t group, float reach, float floor) {
  return static_cast<float>(std::max(groupPeaks[group], groupPeaks[group + 1])) * reach > floor;
}

using Floats = float __attribute__((vector_size(32)));
constexpr std::size_t kGroup = TruePeakMeter::kGroup;

float ScalarPeak(const PhaseTable& k, const float* x, std::size_t from, std::size_t count) {
  float peak = 0;
  for (std::size_t i = from; i < count; ++i) {
    for (const auto& phase : k.c) {
      float halves[2] = {0, 0};
      for (int t = 0; t < kTaps; ++t) halves[t / (kTaps / 2)] += phase[t] * x[static_cast<std::ptrdiff_t>(i) - t];
      peak = std::max(peak, std::abs(halves[0] + halves[1]));
    }
  }
  return peak;
}

}  // namespace

// Sixteen outputs of each phase at a time (a group), skipping the groups
// whose samples are too quiet to pass `floor`; each phase's taps summed in two
// halves, so that twelve sums are under way at once rather than waiting on
// one another; each input vector is loaded once for all of them. The x86
// build also carries a clone for processors with AVX2, chosen when the
// program loads, which fuses each multiply with its add; its figures
// differ from the other's in the last bits.
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
float BetweenSamplePeak(const float* x, std::size_t count, const std::int32_t* groupPeaks, float floor) {
  using Ints = std::int32_t __attribute__((vector_size(32)));
  const PhaseTable& k = Phases();
  const float reach = Reach();
  constexpr int kHalf = kTaps / 2;
  Floats top = {};
  std::size_t i = 0;
  // By reference: a vector passed by value, without AVX, would change the
  // calling convention.
  const auto keep = [&top](const Floats& sum) {
    const Floats magnitude = reinterpret_cast<Floats>(reinterpret_cast<Ints>(sum) & 0x7fffffff);
    top = magnitude > top ? magnitude : top;
  };
  for (; i + kGroup <= count; i += kGroup) {
    if (!MayPass(groupPeaks, i / kGroup, reach, floor)) continue;
    const auto at = static_cast<std::ptrdiff_t>(i);
    // Of the first and the second eight outputs (a, b), phases 1 to 3, the
    // first and the second half of the taps (0, 1).
    Floats a10 = {}, a20 = {}, a30 = {}, b10 = {}, b20 = {}, b30 = {};
    Floats a11 = {}, a21 = {}, a31 = {}, b11 = {}, b21 = {}, b31 = {};
    for (int t = 0; t < kHalf; ++t) {
      Floats va, vb;
      std::memcpy(&va, x + at - t, sizeof va);
      std::memcpy(&vb, x + at + 8 - t, sizeof vb);
      a10 += k.c[0][t] * va, a20 += k.c[1][t] * va, a30 += k.c[2][t] * va;
      b10 += k.c[0][t] * vb, b20 += k.c[1][t] * vb, b30 += k.c[2][t] * vb;
    }
    for (int t = kHalf; t < kTaps; ++t) {
      Floats va, vb;
      std::memcpy(&va, x + at - t, sizeof va);
      std::memcpy(&vb, x + at + 8 - t, sizeof vb);
      a11 += k.c[0][t] * va, a21 += k.c[1][t] * va, a31 += k.c[2][t] * va;
      b11 += k.c[0][t] * vb, b21 += k.c[1][t] * vb, b31 += k.c[2][t] * vb;
    }
    keep(a10 + a11), keep(a20 + a21), keep(a30 + a31);
    keep(b10 + b11), keep(b20 + b21), keep(b30 + b31);
  }
  float peak = 0;
  for (int lane = 0; lane < 8; ++lane) peak = std::max(peak, top[lane]);
  return std::max(peak, ScalarPeak(k, x, i, count));
}

float BetweenSamplePeakPortable(const float* x, std::size_t count) { return ScalarPeak(Phases(), x, 0, count); }

#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void BetweenSamplePeaks(const float* x, std::size_t count, float* peaks) {
  const PhaseTable& k = Phases();
  // In runs short enough for the sums to stay in registers; the loop over
  // the run's outputs is what vectorizes.
  constexpr std::size_t kRun = 32;
  for (std::size_t from = 0; from < count; from += kRun) {
    const std::size_t n = std::min(kRun, count - from);
    const float* at = x + from;
    float top[kRun] = {};
    for (const auto& phase : k.c) {
      float sums[kRun] = {};
      for (int t = 0; t < kTaps; ++t) {
        for (std::size_t i = 0; i < n; ++i) sums[i] += phase[t] * at[static_cast<std::ptrdiff_t>(i) - t];
      }
      for (std::size_t i = 0; i < n; ++i) top[i] = std::max(top[i], std::abs(sums[i]));
    }
    std::copy_n(top, n, peaks + from);
  }
}

TruePeakMeter::TruePeakMeter(int channels) : channels_(std::clamp(channels, 1, 2)) {}

void TruePeakMeter::Reset() {
  samples_ = {};
  peak_ = 0;
  samplePeak_ = 0;
}

void TruePeakMeter::Add(const std::int16_t* frames, std::size_t count) {
  for (std::size_t done = 0; done < count; done += kMaxFrames) {
    AddPart(frames + done * static_cast<std::size_t>(channels_), std::min(count - done, kMaxFrames));
  }
}

namespace {

// The largest magnitude of each whole group of frames, of both channels
// together (which costs a little skipping and saves a pass), and of all the
// frames; from the smallest and the largest integer, which vectorizes where
// a magnitude would not.
template <int kChannels>
[[gnu::always_inline]] inline void Measure(const std::int16_t* frames, std::size_t count, std::int32_t* groups,
                                           std::int32_t& peak) {
  const auto magnitude = [frames](std::size_t from, std::size_t to) [[gnu::always_inline]] {
    std::int16_t low = 0, high = 0;
    for (std::size_t i = from * kChannels; i < to * kChannels; ++i) {
      low = std::min(low, frames[i]);
      high = std::max(high, frames[i]);
    }
    return std::max<std::int32_t>(high, -std::int32_t{low});
  };
  std::size_t i = 0;
  for (; i + kGroup <= count; i += kGroup) {
    groups[i / kGroup] = magnitude(i, i + kGroup);
    peak = std::max(peak, groups[i / kGroup]);
  }
  peak = std::max(peak, magnitude(i, count));
}

// Frames [from, to) apart, as floats of full scale 1, to the same places of
// each channel's row.
template <int kChannels>
[[gnu::always_inline]] inline void Spread(const std::int16_t* frames, std::size_t from, std::size_t to,
                                          float* const (&rows)[2]) {
  std::size_t at = from;
  if constexpr (kChannels == 2) {
    // Eight frames at a time, parted by a shuffle: the compiler leaves the
    // strided loop below a sample at a time.
    using Shorts = std::int16_t __attribute__((vector_size(16)));
    using Eight = float __attribute__((vector_size(32)));
    using Halves = std::int32_t __attribute__((vector_size(32)));
    for (; at + 8 <= to; at += 8) {
      Shorts a, b;
      std::memcpy(&a, frames + 2 * at, sizeof a);
      std::memcpy(&b, frames + 2 * at + 8, sizeof b);
      const Shorts left = __builtin_shuffle(a, b, Shorts{0, 2, 4, 6, 8, 10, 12, 14});
      const Shorts right = __builtin_shuffle(a, b, Shorts{1, 3, 5, 7, 9, 11, 13, 15});
      const Eight l = __builtin_convertvector(__builtin_convertvector(left, Halves), Eight) * (1.0f / 32768);
      const Eight r = __builtin_convertvector(__builtin_convertvector(right, Halves), Eight) * (1.0f / 32768);
      std::memcpy(rows[0] + at, &l, sizeof l);
      std::memcpy(rows[1] + at, &r, sizeof r);
    }
  }
  for (std::size_t i = at; i < to; ++i) {
    for (int c = 0; c < kChannels; ++c) rows[c][i] = static_cast<float>(frames[i * kChannels + c]) * (1.0f / 32768);
  }
}

// Both layouts, compiled again for processors with AVX2, where they take a
// third of the time.
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void MeasureFrames(const std::int16_t* frames, std::size_t count, int channels, std::int32_t* groups,
                   std::int32_t& peak) {
  if (channels == 2) {
    Measure<2>(frames, count, groups, peak);
  } else {
    Measure<1>(frames, count, groups, peak);
  }
}

#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
[[gnu::target_clones("arch=x86-64-v3", "default")]]
#endif
void SpreadFrames(const std::int16_t* frames, std::size_t from, std::size_t to, int channels,
                  float* const (&rows)[2]) {
  if (channels == 2) {
    Spread<2>(frames, from, to, rows);
  } else {
    Spread<1>(frames, from, to, rows);
  }
}

}  // namespace

void TruePeakMeter::AddPart(const std::int16_t* frames, std::size_t count) {
  constexpr std::size_t kHistory = kTaps - 1;
  float* const x[2] = {samples_[0].data() + kHistory, samples_[1].data() + kHistory};
  // Group 0 is the history; the part's groups follow.
  std::int32_t history = 0;
  for (int c = 0; c < channels_; ++c) {
    for (std::size_t i = 0; i < kHistory; ++i) {
      history = std::max(history, static_cast<std::int32_t>(std::abs(samples_[c][i]) * 32768));
    }
  }
  groupPeaks_[0] = history;
  MeasureFrames(frames, count, channels_, groupPeaks_.data() + 1, samplePeak_);
  // Only the samples the kernel reads are made floats: on music most groups
  // cannot raise the peak, and parting every frame took longer than the
  // kernel. A group of outputs reads its own frames and the group before
  // (or the history); the frames after the last whole group are always
  // computed, and the last of all become the next part's history. The
  // second channel's floor is at least the first's, so it reads no more.
  const float floor = std::max(peak_, samplePeak_ / 32768.0f);
  const std::size_t whole = count / kGroup;
  const float reach = Reach();
  const auto read = [&](std::size_t g) { return g < whole && MayPass(groupPeaks_.data(), g, reach, floor); };
  std::size_t from = 0;  // of a stretch of groups to part
  bool readsThis = read(0);
  for (std::size_t g = 0; g < whole; ++g) {
    const bool readsNext = read(g + 1);
    const bool part = readsThis || readsNext || g + 1 == whole;
    readsThis = readsNext;
    if (!part) {
      if (from < g) SpreadFrames(frames, from * kGroup, g * kGroup, channels_, x);
      from = g + 1;
    }
  }
  SpreadFrames(frames, from * kGroup, count, channels_, x);
  for (int c = 0; c < channels_; ++c) {
    auto& samples = samples_[static_cast<std::size_t>(c)];
    // Only what could raise the result is computed.
    const float channelFloor = std::max(peak_, samplePeak_ / 32768.0f);
    peak_ = std::max(peak_, BetweenSamplePeak(x[c], count, groupPeaks_.data(), channelFloor));
    // The last samples are the next part's history.
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(count), kHistory, samples.begin());
  }
}

double TruePeakMeter::Peak() const { return std::max(double{peak_}, samplePeak_ / 32768.0); }
