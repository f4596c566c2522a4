/*
 * Add is the single producer of a ring of 16 slots, and each worker thread reads every slot at its
 * own pace through its own meter. The shared state is a pair of counters: written_ publishes
 * filled slots, and a worker's taken gives them back. Finish sets the end bit, joins the threads
 * and only then reads the meters, so results need no lock.
 */
#include "LoudnessTap.h"

#include <algorithm>

LoudnessTap::LoudnessTap(int channels, LoudnessMeter::Extent extent) : channels_(channels), slots_(kSlots) {
  using Extent = LoudnessMeter::Extent;
  if (extent == Extent::LoudnessAndTruePeak) {
    workers_.push_back(std::make_unique<Worker>(channels, Extent::Loudness));
    workers_.push_back(std::make_unique<Worker>(channels, Extent::TruePeak));
  } else {
    workers_.push_back(std::make_unique<Worker>(channels, extent));
  }
  for (const auto& worker : workers_) worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
}

LoudnessTap::~LoudnessTap() { Finish(); }

LoudnessTap::Worker& LoudnessTap::Slowest(std::uint32_t written) {
  Worker* slowest = workers_.front().get();
  std::uint32_t most = 0;
  for (const auto& worker : workers_) {
    // Masking to 31 bits keeps the distance right across the wrap: written 1 and taken 0x7FFFFFFF
    // give 2.
    const std::uint32_t behind = (written - worker->taken.load(std::memory_order_acquire)) & ~kEnding;
    if (behind > most) {
      most = behind;
      slowest = worker.get();
    }
  }
  return *slowest;
}

void LoudnessTap::Add(const std::int16_t* block, int frames) {
  if (frames <= 0) return;
  const std::uint32_t written = written_.load(std::memory_order_relaxed) & ~kEnding;
  // A full ring waits for the slowest meter to take a slot.
  for (;;) {
    Worker& slowest = Slowest(written);
    const std::uint32_t taken = slowest.taken.load(std::memory_order_acquire);
    // At written 16 and taken 0, slot 0 is still unread, so filling it now would overwrite it.
    if (((written - taken) & ~kEnding) < kSlots) break;
    slowest.taken.wait(taken, std::memory_order_acquire);
  }
  Slot& slot = slots_[written % kSlots];
  slot.frames = std::min(frames, kBlockSamples / channels_);
  std::copy_n(block, slot.frames * channels_, slot.samples.data());
  // The release store comes after the copy, so a worker that sees the new count also sees the
  // samples.
  written_.store((written + 1) & ~kEnding, std::memory_order_release);
  written_.notify_all();
}

void LoudnessTap::Run(Worker& worker) {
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
    worker.meter.Add(slot.samples.data(), static_cast<std::size_t>(slot.frames));
    taken = (taken + 1) & ~kEnding;
    // Stored only after the meter has read the slot, since this lets Add reuse it.
    worker.taken.store(taken, std::memory_order_release);
    worker.taken.notify_one();
  }
}

Loudness LoudnessTap::Finish() {
  written_.fetch_or(kEnding, std::memory_order_release);
  written_.notify_all();
  for (const auto& worker : workers_) {
    // A joined thread is skipped, so the destructor can call Finish again.
    if (worker->thread.joinable()) worker->thread.join();
  }
  Loudness result = workers_.front()->meter.Result();
  if (workers_.size() > 1) result.TruePeak = workers_.back()->meter.Result().TruePeak;
  return result;
}
