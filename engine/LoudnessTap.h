// Measures the loudness of the blocks a conversion writes, on a thread of
// its own: the meter costs more than converting, so the two run side by
// side. Blocks are copied into a fixed ring (nothing is allocated per
// block); a full ring makes the writer wait for the meter.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "LoudnessMeter.h"

class LoudnessTap {
 public:
  explicit LoudnessTap(int channels, LoudnessMeter::Extent extent = LoudnessMeter::Extent::LoudnessAndTruePeak);
  // Leaves the meter's thread however the conversion ended.
  ~LoudnessTap();
  LoudnessTap(const LoudnessTap&) = delete;
  LoudnessTap& operator=(const LoudnessTap&) = delete;

  int Channels() const { return channels_; }
  // `frames` frames of Channels() samples; at most kBlockSamples samples.
  void Add(const std::int16_t* block, int frames);
  // Waits for the meter to take everything added and returns the result.
  Loudness Finish();

  static constexpr int kBlockSamples = 8192;

 private:
  static constexpr std::uint32_t kSlots = 16;
  struct Slot {
    std::array<std::int16_t, kBlockSamples> samples;
    int frames = 0;
  };
  void Run();

  int channels_;
  LoudnessMeter meter_;
  std::vector<Slot> slots_;
  // Slots handed over so far, and kEnding once no more will come. The counts
  // wrap; only their difference matters.
  static constexpr std::uint32_t kEnding = 1u << 31;
  std::atomic<std::uint32_t> written_{0};
  std::atomic<std::uint32_t> taken_{0};  // slots the meter has done
  std::thread thread_;
};
