#include "HeardTap.h"

#include <algorithm>

static_assert((HeardTap::kCapacity & (HeardTap::kCapacity - 1)) == 0, "the ring wraps by masking");

HeardTap::HeardTap()
    : heard_(std::make_unique<std::atomic<float>[]>(kCapacity)),
      incoming_(std::make_unique<std::atomic<float>[]>(kCapacity)) {
  Clear();
}

void HeardTap::Clear() {
  for (int i = 0; i < kCapacity; ++i) {
    heard_[i].store(0, std::memory_order_relaxed);
    incoming_[i].store(0, std::memory_order_relaxed);
  }
  endFrame_.store(0, std::memory_order_relaxed);
  written_.store(0, std::memory_order_release);
}

int HeardTap::Put(std::atomic<float>* ring, std::uint64_t from, const std::int16_t* samples, int frames,
                  int channels) noexcept {
  // A reader copies while the writer fills ahead of it; keeping each piece
  // within half the ring keeps the writer off what is being copied.
  const int skipped = std::max(0, frames - kCapacity / 2);
  samples += skipped * channels;
  frames -= skipped;
  // Both channels at half weight, so a full-scale frame stays within -1 to 1.
  const float scale = channels == 2 ? 1.0f / 65536 : 1.0f / 32768;
  for (int i = 0; i < frames; ++i) {
    const float sum = channels == 2 ? float(samples[2 * i]) + float(samples[2 * i + 1]) : float(samples[i]);
    ring[(from + std::uint64_t(i)) & kMask].store(sum * scale, std::memory_order_relaxed);
  }
  return frames;
}

void HeardTap::PutIncoming(const std::int16_t* samples, int frames, int channels) noexcept {
  Put(incoming_.get(), written_.load(std::memory_order_relaxed), samples, frames, channels);
}

void HeardTap::PutHeard(const std::int16_t* samples, int frames, int channels, std::int64_t endFrame) noexcept {
  const std::uint64_t from = written_.load(std::memory_order_relaxed);
  const int put = Put(heard_.get(), from, samples, frames, channels);
  endFrame_.store(endFrame, std::memory_order_relaxed);
  written_.store(from + std::uint64_t(put), std::memory_order_release);
}

std::int64_t HeardTap::Newest(float* heard, float* incoming, int frames) const {
  frames = std::clamp(frames, 0, kCapacity / 2);
  for (;;) {
    const std::uint64_t end = written_.load(std::memory_order_acquire);
    const std::int64_t endFrame = endFrame_.load(std::memory_order_relaxed);
    const int missing = end < std::uint64_t(frames) ? frames - int(end) : 0;
    std::fill(heard, heard + missing, 0.0f);
    std::fill(incoming, incoming + missing, 0.0f);
    const std::uint64_t from = end - std::uint64_t(frames - missing);
    for (int i = missing; i < frames; ++i) {
      const std::uint64_t at = (from + std::uint64_t(i - missing)) & kMask;
      heard[i] = heard_[at].load(std::memory_order_relaxed);
      incoming[i] = incoming_[at].load(std::memory_order_relaxed);
    }
    // The writer fills at most half a ring ahead of `written_` (the
    // incoming frames before the heard ones): what was copied is whole
    // unless the writer got that far past it meanwhile.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t after = written_.load(std::memory_order_relaxed);
    if (after - from + std::uint64_t(kCapacity / 2) <= std::uint64_t(kCapacity)) return endFrame;
  }
}
