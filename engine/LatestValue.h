// Hands the newest value of a setting from one thread to another without a
// lock: the writer never waits and the reader always gets a whole value,
// the newest one written. Three slots: one the writer fills, one the
// reader holds, and one in between that the two swap with theirs.
//
// One writing thread and one reading thread; T must be trivially copyable,
// so that a take copies nothing the writer is still changing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

template <typename T>
class LatestValue {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit LatestValue(const T& initial = T{}) { slots_.fill(initial); }

  // Writer's side.
  void Write(const T& value) {
    slots_[writing_] = value;
    const std::uint32_t previous = middle_.exchange(writing_ | kFresh, std::memory_order_acq_rel);
    writing_ = previous & kIndex;
  }

  // Reader's side: true, with `value` set, when a value came since the last
  // take.
  bool Take(T& value) {
    if (!(middle_.load(std::memory_order_relaxed) & kFresh)) return false;
    const std::uint32_t previous = middle_.exchange(reading_, std::memory_order_acq_rel);
    reading_ = previous & kIndex;
    value = slots_[reading_];
    return true;
  }

 private:
  static constexpr std::uint32_t kIndex = 3;
  static constexpr std::uint32_t kFresh = 4;

  std::array<T, 3> slots_;
  std::uint32_t writing_ = 0;
  std::uint32_t reading_ = 1;
  std::atomic<std::uint32_t> middle_{2};
};
