// Throughput of the filter kernels on 2048-frame blocks of a music-like
// signal, with the controls in their middle positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EnhanceFilter.h"

namespace {

constexpr int kFrames = 2048;

// Both samples of a frame share one t, so the channels carry the same tones and differ only in
// their noise: in stereo, i = 6 and i = 7 both give t = 3. The fixed seed makes repeated runs
// filter the same data.
std::vector<std::int16_t> Signal(int channels) {
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 800);
  std::vector<std::int16_t> out(static_cast<std::size_t>(kFrames * channels));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i / static_cast<std::size_t>(channels));
    const double v = 9000 * std::sin(t * 0.031) + 5000 * std::sin(t * 0.27) + noise(random);
    // Clamped while still a double, because a value outside 16 bits would wrap when narrowed.
    out[i] = static_cast<std::int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, v))));
  }
  return out;
}

EnhanceFilter MiddleFilter() {
  EnhanceFilter filter;
  filter.SetParameters(1, 1, 0.25, 0.5);
  filter.SoftStart = true;
  filter.Reset();
  return filter;
}

template <int kChannels>
void Process(benchmark::State& state) {
  const std::vector<std::int16_t> signal = Signal(kChannels);
  // Allocated once outside the timed loop; assigning a vector of equal size reuses this storage,
  // so an iteration costs one copy and one filter call.
  std::vector<std::int16_t> block(signal.size());
  EnhanceFilter filter = MiddleFilter();
  for (auto _ : state) {
    block = signal;  // the filter works in place
    const bool clipped =
        kChannels == 2 ? filter.ProcessStereo(block.data(), kFrames) : filter.ProcessMono(block.data(), kFrames);
    benchmark::DoNotOptimize(clipped);
    benchmark::DoNotOptimize(block.data());
  }
  // kIsRate divides the total by the measured time: 1000 iterations in 0.5 s give 1000 * 2048 /
  // 0.5 = 4096000 frames/s.
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_ProcessStereo(benchmark::State& state) { Process<2>(state); }
void BM_ProcessMono(benchmark::State& state) { Process<1>(state); }

void BM_AnalyseStereo(benchmark::State& state) {
  const std::vector<std::int16_t> signal = Signal(2);
  EnhanceFilter filter = MiddleFilter();
  PeakStats stats;
  // Cleared once before timing; the iterations then all pass on the same stats. The signal is
  // handed over as const data, so it needs no fresh copy.
  stats.Clear();
  for (auto _ : state) {
    filter.AnalyseStereo(signal.data(), kFrames, stats);
    benchmark::DoNotOptimize(stats);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ProcessStereo);
BENCHMARK(BM_ProcessMono);
BENCHMARK(BM_AnalyseStereo);

BENCHMARK_MAIN();
