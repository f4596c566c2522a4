#include "TruePeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHistory = TruePeakMeter::kTaps - 1;
// Aimed this far under the ceiling: the gain moves between the samples that
// the interpolation weighs, and the output is rounded to 16 bits.
constexpr double kMarginDb = 0.05;
constexpr double kReleaseSeconds = 0.15;
constexpr double kSampleRate = 44100;
constexpr std::uint64_t kLatency = TruePeakLimiter::Latency();

}  // namespace

TruePeakLimiter::TruePeakLimiter(int channels, double ceilingDb, double gainDb)
    : channels_(std::clamp(channels, 1, 2)),
      gainDb_(gainDb),
      gain_(std::pow(10.0, gainDb / 20)),
      ceiling_(std::pow(10.0, (ceilingDb - kMarginDb) / 20)),
      release_(1 - std::exp(-1 / (kReleaseSeconds * kSampleRate))) {
  Reset();
}

void TruePeakLimiter::Reset() {
  samples_ = {};
  taken_ = given_ = seen_ = 0;
  lastPeak_ = 0;
  minFirst_ = minCount_ = 0;
  released_ = 1;
  first_.fill(1);
  second_.fill(1);
  firstSum_ = secondSum_ = kRampFrames;
  lowestGain_ = 1;
  limitedFrames_ = 0;
}

std::size_t TruePeakLimiter::Process(const std::int16_t* in, std::size_t count, std::int16_t* out) {
  taken_ += count;
  return Run(in, count, out, true);
}

std::size_t TruePeakLimiter::Flush(std::int16_t* out) { return Run(nullptr, Latency(), out, false); }

std::size_t TruePeakLimiter::Run(const std::int16_t* in, std::size_t count, std::int16_t* out, bool real) {
  const auto channels = static_cast<std::size_t>(channels_);
  std::size_t written = 0;
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t slot = (seen_ + i) % kDelay;
      for (std::size_t c = 0; c < channels; ++c) {
        const std::int16_t sample = real ? in[(done + i) * channels + c] : std::int16_t{0};
        delayed_[slot * 2 + c] = sample;
        samples_[c][kHistory + i] = static_cast<float>(sample) * (1.0f / 32768);
      }
    }
    for (std::size_t c = 0; c < channels; ++c) BetweenSamplePeaks(samples_[c].data() + kHistory, n, between_[c].data());
    for (std::size_t i = 0; i < n; ++i) {
      // The frame kTaps / 2 back and the signal from it to the next.
      float peak = 0;
      for (std::size_t c = 0; c < channels; ++c) {
        peak = std::max({peak, std::abs(samples_[c][kHistory + i - TruePeakMeter::kTaps / 2]), between_[c][i]});
      }
      const std::uint64_t frame = seen_ + i;
      const double gain = Step(peak, frame);
      // Before the first frame is due, and past the last.
      if (frame < kLatency || frame - kLatency >= taken_) continue;
      const std::size_t slot = (frame - kLatency) % kDelay;
      const double scale = gain_ * gain;
      for (std::size_t c = 0; c < channels; ++c) {
        const double value = std::nearbyint(delayed_[slot * 2 + c] * scale);
        out[written * channels + c] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
      }
      ++written;
      ++given_;
      lowestGain_ = std::min(lowestGain_, gain);
      if (gain < kLimitingGain) ++limitedFrames_;
    }
    for (std::size_t c = 0; c < channels; ++c) {
      std::copy_n(samples_[c].begin() + static_cast<std::ptrdiff_t>(n), kHistory, samples_[c].begin());
    }
    seen_ += n;
  }
  return written;
}

double TruePeakLimiter::Step(double peak, std::uint64_t frame) {
  // The frame needs room for its own peak and for the signal on both sides
  // of it.
  const double loudest = gain_ * std::max<double>(peak, lastPeak_);
  lastPeak_ = static_cast<float>(peak);
  const double needed = loudest > ceiling_ ? ceiling_ / loudest : 1.0;
  // The lowest gain needed over the last kHold frames; every frame that the
  // two averages below reach back to lies within them, so the averaged gain
  // never exceeds what the frame leaving now needs.
  while (minCount_ > 0 && minValue_[(minFirst_ + minCount_ - 1) % minValue_.size()] >= needed) --minCount_;
  minIndex_[(minFirst_ + minCount_) % minIndex_.size()] = frame;
  minValue_[(minFirst_ + minCount_) % minValue_.size()] = needed;
  ++minCount_;
  while (minIndex_[minFirst_] + kHold <= frame) {
    minFirst_ = (minFirst_ + 1) % minIndex_.size();
    --minCount_;
  }
  const double held = minValue_[minFirst_];
  released_ = std::min(held, released_ + (1 - released_) * release_);
  const std::size_t at = frame % kRampFrames;
  firstSum_ += released_ - first_[at];
  first_[at] = released_;
  const double once = firstSum_ / kRampFrames;
  secondSum_ += once - second_[at];
  second_[at] = once;
  return std::min(secondSum_ / kRampFrames, 1.0);
}

double TruePeakLimiter::LargestReductionDb() const { return -20 * std::log10(lowestGain_); }

double TruePeakLimiter::LimitedShare() const {
  return given_ > 0 ? static_cast<double>(limitedFrames_) / static_cast<double>(given_) : 0;
}
