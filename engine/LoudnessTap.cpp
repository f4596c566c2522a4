#include "LoudnessTap.h"

#include <algorithm>

LoudnessTap::LoudnessTap(int channels, LoudnessMeter::Extent extent)
    : channels_(channels), meter_(channels, extent), slots_(kSlots), thread_([this] { Run(); }) {}

LoudnessTap::~LoudnessTap() { Finish(); }

void LoudnessTap::Add(const std::int16_t* block, int frames) {
  if (frames <= 0) return;
  const std::uint32_t written = written_.load(std::memory_order_relaxed) & ~kEnding;
  // A full ring waits for the meter to take a slot.
  for (std::uint32_t taken = taken_.load(std::memory_order_acquire); ((written - taken) & ~kEnding) == kSlots;
       taken = taken_.load(std::memory_order_acquire)) {
    taken_.wait(taken, std::memory_order_acquire);
  }
  Slot& slot = slots_[written % kSlots];
  slot.frames = std::min(frames, kBlockSamples / channels_);
  std::copy_n(block, slot.frames * channels_, slot.samples.data());
  written_.store((written + 1) & ~kEnding, std::memory_order_release);
  written_.notify_one();
}

void LoudnessTap::Run() {
  std::uint32_t taken = 0;
  for (;;) {
    std::uint32_t state = written_.load(std::memory_order_acquire);
    while ((state & ~kEnding) == taken) {
      // Blocks handed over before the end was asked for are measured too.
      if (state & kEnding) return;
      written_.wait(state, std::memory_order_acquire);
      state = written_.load(std::memory_order_acquire);
    }
    const Slot& slot = slots_[taken % kSlots];
    meter_.Add(slot.samples.data(), static_cast<std::size_t>(slot.frames));
    taken = (taken + 1) & ~kEnding;
    taken_.store(taken, std::memory_order_release);
    taken_.notify_one();
  }
}

Loudness LoudnessTap::Finish() {
  if (thread_.joinable()) {
    written_.fetch_or(kEnding, std::memory_order_release);
    written_.notify_one();
    thread_.join();
  }
  return meter_.Result();
}
