// What every block the converting input delivers must be, whatever bytes
// it was made from: whole frames of its output layout and zeros after them,
// with a progress and a position within the data.
#pragma once

#include <cstdint>

#include "FuzzCheck.h"
#include "TMacmMP3In.h"

// Reads up to `maxBlocks` blocks of 4096 samples from `input`, restarted,
// or until its data ends, checking each.
inline void ReadCheckedBlocks(TMacmMP3In& input, int maxBlocks) {
  const int channels = input.outChannels();
  std::int16_t block[4096];
  for (int n = 0; n < maxBlocks && !input.EndOfData(); ++n) {
    for (std::int16_t& sample : block) sample = 0x5A5A;
    const int frames = input.ReadSamples(block, 4095);
    FUZZ_CHECK(frames >= 0 && frames <= 4096 / channels);
    for (int i = frames * channels; i < 4096; ++i) FUZZ_CHECK(block[i] == 0);
    FUZZ_CHECK(input.Progress() >= 0);
    FUZZ_CHECK(input.DataPosition() <= input.DataLength());
  }
}
