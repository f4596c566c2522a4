// What playback hears, kept for a picture of it: each piece the late stage
// shapes leaves its frames here twice, as heard (after the filter) and as
// they came in (before it), mixed to one channel. The newest frames are
// read on another thread whenever it likes.
//
// One writer, the sound device's thread, which neither allocates, locks
// nor calls the system here; one reader. The ring is allocated once, at
// construction. The reader copies the newest frames and checks afterwards
// that the writer did not come round onto them meanwhile; the ring is
// large enough that it never does at any frame rate a reader keeps up with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class HeardTap {
 public:
  // About 370 ms at 44100 Hz: four times what a reader takes at once.
  static constexpr int kCapacity = 16384;

  HeardTap();

  // ---- The front end's side ----

  // Off, the device's side does nothing but look at the switch.
  void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // Forgets every frame; only while no piece is being shaped.
  void Clear();

  // ---- The device's side ----

  // The frames of a piece before it is shaped; `samples` holds `frames`
  // frames of `channels` (1 or 2) interleaved. Of a piece longer than half
  // the ring only its newest half ring is kept.
  void PutIncoming(const std::int16_t* samples, int frames, int channels) noexcept;
  // The same frames as heard, which makes them readable; `endFrame` is the
  // source frame after the last of them.
  void PutHeard(const std::int16_t* samples, int frames, int channels, std::int64_t endFrame) noexcept;

  // ---- The reader's side ----

  // Frames made readable since construction or the last Clear.
  std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
  // The newest `frames` frames (at most kCapacity / 2), oldest first, as
  // heard and as they came in, in -1 to 1; frames never written read as
  // silence. Returns the source frame after the newest one.
  std::int64_t Newest(float* heard, float* incoming, int frames) const;

 private:
  static constexpr std::uint64_t kMask = kCapacity - 1;
  // Returns the frames put: the newest half ring's worth of a longer piece.
  static int Put(std::atomic<float>* ring, std::uint64_t from, const std::int16_t* samples, int frames,
                 int channels) noexcept;

  std::unique_ptr<std::atomic<float>[]> heard_;
  std::unique_ptr<std::atomic<float>[]> incoming_;
  std::atomic<bool> enabled_{false};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::int64_t> endFrame_{0};
};
