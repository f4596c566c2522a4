#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr double kSilence = -1e9;
constexpr double kSampleRate = 44100;

double ToLoudness(double energy) { return 10 * std::log10(energy) - 0.691; }
double ToEnergy(double loudness) { return std::pow(10.0, (loudness + 0.691) / 10); }

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

const double kAbsoluteGate = ToEnergy(-70);
constexpr double kRelativeGate = 0.1;        // -10 LU, for the integrated loudness
constexpr double kRangeRelativeGate = 0.01;  // -20 LU, for the loudness range

// The K-weighting: a high shelf (+4 dB above about 1.7 kHz) and a high-pass
// (about 38 Hz), from the standard's analogue design at 44100 Hz, multiplied
// into one filter of fourth order. a[0] is 1.
struct KWeighting {
  double b[5];
  double a[5];
  KWeighting() {
    double k = std::tan(M_PI * 1681.974450955533 / kSampleRate);
    double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    const double shelfB[3] = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0};
    const double shelfA[3] = {1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / kSampleRate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    const double passB[3] = {1, -2, 1};
    const double passA[3] = {1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    for (int i = 0; i < 5; ++i) {
      b[i] = 0;
      a[i] = 0;
      for (int j = std::max(0, i - 2); j <= std::min(i, 2); ++j) {
        b[i] += shelfB[j] * passB[i - j];
        a[i] += shelfA[j] * passA[i - j];
      }
    }
  }
};

const KWeighting& Weighting() {
  static const KWeighting filter;
  return filter;
}

// Both channels side by side; a mono source leaves the second at zero.
using Doubles = double __attribute__((vector_size(16)));

// The weighing runs on the samples as they are, not scaled to full scale
// 1, which saves a multiplication a frame: its state and outputs are then
// 32768 times as large, and the squares 2^30 times, all exactly, since the
// scale is a power of two.
constexpr double kSquareScale = 1.0 / (double{1 << 15} * double{1 << 15});
// A state value this small is silence (see Weigh); scaled like the state.
constexpr double kQuiet = 1e-100 * 32768;

// The K-weighting over `frames` frames of `channels` (1 or 2) interleaved
// samples: each value through the denominator, then the numerator, with the
// last four denominator values of each channel (newest first, at the
// samples' scale), which it moves on. Returns the sum of the squared outputs
// of both channels, at full scale 1. Each
// value waits on the one before: the newest comes in last, so that only one
// step waits for it. With fused multiply-adds that step takes half as long;
// the two forms differ in the last bits, some 1e-15 of a LU.
using Weighing = double (*)(const std::int16_t* frames, std::size_t count, int channels,
                            std::array<std::array<double, 4>, 2>& v);

double PlainWeighing(const std::int16_t* frames, std::size_t count, int channels,
                     std::array<std::array<double, 4>, 2>& v) {
  const KWeighting& k = Weighting();
  Doubles v1 = {v[0][0], v[1][0]}, v2 = {v[0][1], v[1][1]}, v3 = {v[0][2], v[1][2]}, v4 = {v[0][3], v[1][3]};
  Doubles sum = {0, 0};
  const bool stereo = channels == 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* frame = frames + i * static_cast<std::size_t>(channels);
    const Doubles x = Doubles{double(frame[0]), stereo ? double(frame[1]) : 0.0};
    const Doubles v0 = (x - k.a[4] * v4 - k.a[3] * v3 - k.a[2] * v2) - k.a[1] * v1;
    const Doubles y = k.b[0] * v0 + k.b[1] * v1 + k.b[2] * v2 + k.b[3] * v3 + k.b[4] * v4;
    sum += y * y;
    v4 = v3;
    v3 = v2;
    v2 = v1;
    v1 = v0;
  }
  for (int c = 0; c < 2; ++c) v[static_cast<std::size_t>(c)] = {v1[c], v2[c], v3[c], v4[c]};
  return (sum[0] + sum[1]) * kSquareScale;
}

// Two stretches at once, four lanes: the left and right of stretch a, then
// of stretch b, each with its own state (newest first, lanes and scale as
// above). Adds the squared outputs of each stretch, at full scale 1, to
// `sumA` and `sumB`.
struct LaneStates {
  alignas(32) double v[4][4];  // [age][lane]
};

#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
[[gnu::target("avx2,fma")]] void TwoStretchWeighing(const std::int16_t* a, const std::int16_t* b, std::size_t count,
                                                    int channels, LaneStates& state, double& sumA, double& sumB) {
  const KWeighting& k = Weighting();
  const __m256d a1 = _mm256_set1_pd(k.a[1]), a2 = _mm256_set1_pd(k.a[2]), a3 = _mm256_set1_pd(k.a[3]),
                a4 = _mm256_set1_pd(k.a[4]);
  const __m256d b0 = _mm256_set1_pd(k.b[0]), b1 = _mm256_set1_pd(k.b[1]), b2 = _mm256_set1_pd(k.b[2]),
                b3 = _mm256_set1_pd(k.b[3]), b4 = _mm256_set1_pd(k.b[4]);
  __m256d v1 = _mm256_load_pd(state.v[0]), v2 = _mm256_load_pd(state.v[1]), v3 = _mm256_load_pd(state.v[2]),
          v4 = _mm256_load_pd(state.v[3]);
  __m256d sum = _mm256_setzero_pd();
  for (std::size_t i = 0; i < count; ++i) {
    std::int32_t pairA = 0, pairB = 0;
    if (channels == 2) {
      std::memcpy(&pairA, a + 2 * i, 4);
      std::memcpy(&pairB, b + 2 * i, 4);
    } else {
      pairA = static_cast<std::uint16_t>(a[i]);
      pairB = static_cast<std::uint16_t>(b[i]);
    }
    const __m256d x = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_set_epi32(0, 0, pairB, pairA)));
    __m256d t = _mm256_fnmadd_pd(a4, v4, x);
    t = _mm256_fnmadd_pd(a3, v3, t);
    t = _mm256_fnmadd_pd(a2, v2, t);
    const __m256d v0 = _mm256_fnmadd_pd(a1, v1, t);
    __m256d y = _mm256_mul_pd(b4, v4);
    y = _mm256_fmadd_pd(b3, v3, y);
    y = _mm256_fmadd_pd(b2, v2, y);
    y = _mm256_fmadd_pd(b1, v1, y);
    y = _mm256_fmadd_pd(b0, v0, y);
    sum = _mm256_fmadd_pd(y, y, sum);
    v4 = v3;
    v3 = v2;
    v2 = v1;
    v1 = v0;
  }
  _mm256_store_pd(state.v[0], v1);
  _mm256_store_pd(state.v[1], v2);
  _mm256_store_pd(state.v[2], v3);
  _mm256_store_pd(state.v[3], v4);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  sumA += (lanes[0] + lanes[1]) * kSquareScale;
  sumB += (lanes[2] + lanes[3]) * kSquareScale;
}

// One stretch through the wide kernel, its second pair of lanes idle.
double FusedWeighing(const std::int16_t* frames, std::size_t count, int channels,
                     std::array<std::array<double, 4>, 2>& v) {
  LaneStates state{};
  for (std::size_t age = 0; age < 4; ++age) {
    for (std::size_t lane = 0; lane < 4; ++lane) state.v[age][lane] = v[lane % 2][age];
  }
  double sum = 0;
  double idle = 0;
  TwoStretchWeighing(frames, frames, count, channels, state, sum, idle);
  for (std::size_t age = 0; age < 4; ++age) {
    for (std::size_t c = 0; c < 2; ++c) v[c][age] = state.v[age][c];
  }
  return sum;
}
#endif

bool CanWeighTwoStretches() {
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
  static const bool can = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return can;
#else
  return false;
#endif
}

Weighing PickWeighing() {
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
  static const Weighing picked = CanWeighTwoStretches() ? FusedWeighing : PlainWeighing;
  return picked;
#else
  return PlainWeighing;
#endif
}

}  // namespace

LoudnessMeter::LoudnessMeter(int channels, Extent extent)
    : channels_(std::clamp(channels, 1, 2)), extent_(extent), truePeak_(channels_) {
  if (Gates()) {
    // An hour's blocks; a longer source grows the lists now and then.
    gatingBlocks_.reserve(36000);
    shortTermBlocks_.reserve(3600);
    if (CanWeighTwoStretches()) kept_.resize(kKeptFrames * static_cast<std::size_t>(channels_));
  }
}

void LoudnessMeter::Reset() {
  keptFrames_ = 0;
  history_ = {};
  energy_ = 0;
  framesInSubBlock_ = 0;
  recent_ = {};
  subBlocks_ = 0;
  gatingBlocks_.clear();
  shortTermBlocks_.clear();
  truePeak_.Reset();
}

void LoudnessMeter::Add(const std::int16_t* frames, std::size_t count) {
  if (Gates() && CanWeighTwoStretches()) {
    Keep(frames, count);
  } else if (extent_ != Extent::TruePeak) {
    Weigh(frames, count);
  }
  if (Peaks()) truePeak_.Add(frames, count);
}

void LoudnessMeter::Keep(const std::int16_t* frames, std::size_t count) {
  const auto channels = static_cast<std::size_t>(channels_);
  while (count > 0) {
    const std::size_t take = std::min(count, kKeptFrames - keptFrames_);
    std::copy_n(frames, take * channels, kept_.data() + keptFrames_ * channels);
    keptFrames_ += take;
    frames += take * channels;
    count -= take;
    if (keptFrames_ == kKeptFrames) WeighKept();
  }
}

void LoudnessMeter::WeighKept() {
  const std::size_t n = keptFrames_;
  keptFrames_ = 0;
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
  const bool twoAtOnce = n >= 2 * kWarmUpFrames;
#else
  // Frames are kept only where two stretches can be weighed at once.
  const bool twoAtOnce = false;
#endif
  if (!twoAtOnce) {
    Weigh(kept_.data(), n);
    return;
  }
#if defined(__x86_64__) && !defined(RUVOWF_PORTABLE_KERNELS)
  // Stretch a runs on from the state so far over the first frames; stretch
  // b starts silent kWarmUpFrames before the rest and has forgotten that
  // by the time it reaches it. The two run side by side, as long as each
  // other.
  const auto channels = static_cast<std::size_t>(channels_);
  const std::size_t warmUp = kWarmUpFrames + ((n + kWarmUpFrames) & 1);
  const std::size_t steps = (n + warmUp) / 2;  // frames of stretch a
  const std::int16_t* a = kept_.data();
  const std::int16_t* b = kept_.data() + (steps - warmUp) * channels;
  LaneStates state{};
  for (std::size_t age = 0; age < 4; ++age) {
    state.v[age][0] = history_[0][age];
    state.v[age][1] = history_[1][age];
  }
  // Stretch b's sub-blocks wait until stretch a's are done: each is the
  // energy of a part that ends at a sub-block's end or at the stretch's.
  std::array<std::pair<double, int>, kKeptFrames / kSubBlockFrames + 3> parts{};
  std::size_t partCount = 0;
  int phaseB = static_cast<int>((static_cast<std::size_t>(framesInSubBlock_) + steps) % kSubBlockFrames);
  for (std::size_t done = 0; done < steps;) {
    std::size_t run = std::min(steps - done, static_cast<std::size_t>(kSubBlockFrames - framesInSubBlock_));
    const bool warming = done < warmUp;
    run = std::min(run, warming ? warmUp - done : static_cast<std::size_t>(kSubBlockFrames - phaseB));
    double sumB = 0;
    TwoStretchWeighing(a + done * channels, b + done * channels, run, channels_, state, energy_, sumB);
    done += run;
    framesInSubBlock_ += static_cast<int>(run);
    if (!warming) {
      auto& part = parts[partCount];
      part.first += sumB;
      part.second += static_cast<int>(run);
      phaseB += static_cast<int>(run);
      if (phaseB == kSubBlockFrames) {
        phaseB = 0;
        ++partCount;
      }
    }
    if (framesInSubBlock_ == kSubBlockFrames) SubBlockDone();
    // As in Weigh: silence must not decay into subnormal numbers.
    for (auto& age : state.v) {
      for (double& v : age) v = std::abs(v) < kQuiet ? 0 : v;
    }
  }
  for (std::size_t p = 0; p <= partCount && p < parts.size(); ++p) {
    energy_ += parts[p].first;
    framesInSubBlock_ += parts[p].second;
    if (framesInSubBlock_ == kSubBlockFrames) SubBlockDone();
  }
  for (std::size_t age = 0; age < 4; ++age) {
    history_[0][age] = state.v[age][2];
    history_[1][age] = state.v[age][3];
  }
#endif
}

void LoudnessMeter::Weigh(const std::int16_t* frames, std::size_t count) {
  const Weighing weigh = PickWeighing();
  std::size_t i = 0;
  while (i < count) {
    const std::size_t run = std::min(count - i, static_cast<std::size_t>(kSubBlockFrames - framesInSubBlock_));
    energy_ += weigh(frames + i * static_cast<std::size_t>(channels_), run, channels_, history_);
    i += run;
    framesInSubBlock_ += static_cast<int>(run);
    if (framesInSubBlock_ == kSubBlockFrames) {
      SubBlockDone();
      // A value this small is silence; left alone it would decay into
      // subnormal numbers, which the processor handles many times slower.
      for (auto& channel : history_) {
        for (double& v : channel) v = std::abs(v) < kQuiet ? 0 : v;
      }
    }
  }
}

void LoudnessMeter::SubBlockDone() {
  recent_[subBlocks_ % kShortTermSubBlocks] = energy_;
  energy_ = 0;
  framesInSubBlock_ = 0;
  ++subBlocks_;
  if (!Gates()) return;
  if (subBlocks_ >= kGatingSubBlocks) {
    const double block = RecentEnergy(kGatingSubBlocks);
    if (block >= kAbsoluteGate) gatingBlocks_.push_back(block);
  }
  if (subBlocks_ >= kShortTermSubBlocks && (subBlocks_ - kShortTermSubBlocks) % kRangeStepSubBlocks == 0) {
    const double block = RecentEnergy(kShortTermSubBlocks);
    if (block >= kAbsoluteGate) shortTermBlocks_.push_back(block);
  }
}

double LoudnessMeter::RecentEnergy(int subBlocks) const {
  double sum = 0;
  for (int back = 1; back <= subBlocks && static_cast<std::uint64_t>(back) <= subBlocks_; ++back) {
    sum += recent_[(subBlocks_ - static_cast<std::uint64_t>(back)) % kShortTermSubBlocks];
  }
  return sum / (double{kSubBlockFrames} * subBlocks);
}

Loudness LoudnessMeter::Result() const {
  if (keptFrames_ > 0) {
    LoudnessMeter whole = *this;
    whole.WeighKept();
    return whole.Result();
  }
  Loudness result;
  if (extent_ == Extent::ShortTerm) return result;
  if (Gates() && !gatingBlocks_.empty()) {
    const double gate = Mean(gatingBlocks_) * kRelativeGate;
    double sum = 0;
    std::size_t kept = 0;
    for (const double block : gatingBlocks_) {
      if (block >= gate) {
        sum += block;
        ++kept;
      }
    }
    if (kept > 0) {
      result.Valid = true;
      result.Integrated = ToLoudness(sum / static_cast<double>(kept));
    }
  }
  if (result.Valid && !shortTermBlocks_.empty()) {
    // The spread between the 10th and the 95th percentile of the short-term
    // loudness, of the blocks within 20 LU of their mean.
    const double gate = Mean(shortTermBlocks_) * kRangeRelativeGate;
    std::vector<double> blocks = shortTermBlocks_;
    std::sort(blocks.begin(), blocks.end());
    const auto first = std::lower_bound(blocks.begin(), blocks.end(), gate);
    const auto kept = static_cast<std::size_t>(blocks.end() - first);
    if (kept > 0) {
      const auto percentile = [&](double p) {
        return *(first + static_cast<std::ptrdiff_t>(static_cast<double>(kept - 1) * p + 0.5));
      };
      result.Range = ToLoudness(percentile(0.95)) - ToLoudness(percentile(0.1));
    }
  }
  if (Peaks()) {
    const double peak = truePeak_.Peak();
    result.TruePeak = peak > 0 ? 20 * std::log10(peak) : kSilence;
  }
  return result;
}

double LoudnessMeter::ShortTerm() const {
  const double energy = RecentEnergy(kShortTermSubBlocks);
  return energy > 0 ? ToLoudness(energy) : kSilence;
}
