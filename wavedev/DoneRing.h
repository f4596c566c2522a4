// A fixed ring of finished block headers, handed from the device's thread to
// the thread that owns the playback component.
//
// One consumer; producers must be serialised by the caller (the device lock
// does it). Push and Pop neither allocate nor lock, so the device's real-time
// thread may push.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "WaveTypes.h"

class DoneRing {
 public:
  // Room for more notifications than a run can have in flight (at most one
  // per block of the ring, 32 at most).
  static constexpr std::uint32_t kCapacity = 64;

  // False when the ring is full.
  bool Push(WaveHeader* header) noexcept {
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kCapacity) return false;
    slots_[head % kCapacity] = header;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  bool Pop(WaveHeader*& header) noexcept {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    header = slots_[tail % kCapacity];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  bool Empty() const noexcept { return Size() == 0; }

  std::uint32_t Size() const noexcept {
    return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
  }

 private:
  std::array<WaveHeader*, kCapacity> slots_{};
  // Free-running counters; their difference is the fill. Unsigned wrap is
  // intended, and kCapacity divides 2^32 so the slot index stays continuous.
  std::atomic<std::uint32_t> head_{0};
  std::atomic<std::uint32_t> tail_{0};
};
