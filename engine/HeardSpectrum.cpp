/*
 * Polls the tap's running frame count and, when it has moved, turns the newest samples into two
 * sets of band levels. Both sets go through the same analyzer and scratch bands, one after the
 * other.
 */
#include "HeardSpectrum.h"

#include <algorithm>

HeardSpectrum::HeardSpectrum(const HeardTap& tap, int bands, double sampleRate)
    : tap_(tap),
      analyzer_(kFrames, sampleRate),
      heardSamples_(kFrames),
      incomingSamples_(kFrames),
      bands_(std::size_t(bands)),
      heard_(std::size_t(bands), SpectrumAnalyzer::kFloorDecibels),
      incoming_(std::size_t(bands), SpectrumAnalyzer::kFloorDecibels) {}

bool HeardSpectrum::Refresh() {
  const std::uint64_t written = tap_.Written();
  // Nothing since the tap was cleared is nothing new either.
  if (written == seen_ || written == 0) return false;
  // Taken before the copy, so frames arriving during it still count as new next time.
  seen_ = written;
  endFrame_ = tap_.Newest(heardSamples_.data(), incomingSamples_.data(), kFrames);
  Picture(heardSamples_, heard_);
  Picture(incomingSamples_, incoming_);
  // Set only after both pictures, which read it to tell whether older levels exist to fall from.
  hasPicture_ = true;
  return true;
}

void HeardSpectrum::Forget() {
  hasPicture_ = false;
  // A tap cleared since counts from nothing again.
  seen_ = tap_.Written();
  std::fill(heard_.begin(), heard_.end(), SpectrumAnalyzer::kFloorDecibels);
  std::fill(incoming_.begin(), incoming_.end(), SpectrumAnalyzer::kFloorDecibels);
}

void HeardSpectrum::Picture(const std::vector<float>& samples, std::vector<float>& shown) {
  analyzer_.Analyze(samples.data());
  analyzer_.ToBands(bands_.data(), int(bands_.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A band at -20 whose sound drops to -60 shows -22.25, then -24.5; the first picture takes the
    // fresh levels as they are.
    shown[i] = hasPicture_ ? std::max(bands_[i], shown[i] - kFallDecibels) : bands_[i];
  }
}
