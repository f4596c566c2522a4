// Measures the loudness of the blocks a conversion writes, on threads of
// their own beside it: one for the loudness and, when asked for, one for
// the true peak. Blocks are copied into a fixed ring (nothing is allocated
// per block); a full ring makes the writer wait for the slower meter.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "LoudnessMeter.h"

class LoudnessTap {
 public:
  explicit LoudnessTap(int channels, LoudnessMeter::Extent extent = LoudnessMeter::Extent::LoudnessAndTruePeak);
  // Leaves the meters' threads however the conversion ended.
  ~LoudnessTap();
  LoudnessTap(const LoudnessTap&) = delete;
  LoudnessTap& operator=(const LoudnessTap&) = delete;

  int Channels() const { return channels_; }
  // `frames` frames of Channels() samples; at most kBlockSamples samples.
  void Add(const std::int16_t* block, int frames);
  // Waits for the meters to take everything added and returns the result.
  Loudness Finish();

  static constexpr int kBlockSamples = 8192;

 private:
  static constexpr std::uint32_t kSlots = 16;
  struct Slot {
    std::array<std::int16_t, kBlockSamples> samples;
    int frames = 0;
  };
  // One meter on its thread.
  struct Worker {
    Worker(int channels, LoudnessMeter::Extent extent) : meter(channels, extent) {}
    LoudnessMeter meter;
    std::atomic<std::uint32_t> taken{0};  // slots this meter has done
    std::thread thread;
  };
  void Run(Worker& worker);
  // The meter furthest behind the writer.
  Worker& Slowest(std::uint32_t written);

  int channels_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Worker>> workers_;
  // Slots handed over so far, and kEnding once no more will come. The counts
  // wrap; only their difference matters.
  static constexpr std::uint32_t kEnding = 1u << 31;
  std::atomic<std::uint32_t> written_{0};
};
