// What playback hears, block by block: the source's next frames, faded in
// at a start and faded out when a stop begins, through the filter and, in a
// fair comparison, brought to the filtered sound's loudness. The reader and
// the filter are the ones a conversion runs: with the filter passing the
// sound through, the fade-in is the only difference from what Convert writes
// from the same place.
//
// A front end hands the blocks to its device; it never reads or filters on
// its own. Nothing is allocated per block; everything runs on the caller's
// thread.
#pragma once

#include <cstdint>
#include <optional>

#include "Engine.h"
#include "FairComparison.h"

class FilterControl;

class PlaybackChain {
 public:
  explicit PlaybackChain(Engine& engine) : engine_(engine) {}

  // A fresh start from where the source stands, through `control`'s filter
  // (reset by the caller): the first block fades in. `fair`: with the filter
  // switched off, the sound of `channels` (1 or 2) is brought to the
  // loudness the filter gave it.
  void Start(FilterControl& control, int channels, bool fair);

  struct Block {
    int Frames;    // read from the source; 0 at its end
    bool Clipped;  // the filter had to clip a sample
    TaskResult Result;
  };
  // Fills `samples` with the next `frames` frames of `channels` (1 or 2, the
  // device's layout; a source in the other one fails). `stopping`: the
  // block is made, so that the filter's state runs on, but not played; the
  // first such block fades out, the later ones are silent. A failed read
  // closes the source (see Engine::ReadBlock).
  Block Next(std::int16_t* samples, int frames, int channels, bool stopping);

  bool FadeInPending = false;   // the next block fades in
  bool FadeOutPending = false;  // the next block made while stopping fades out

 private:
  Engine& engine_;
  FilterControl* control_ = nullptr;
  std::optional<FairComparison> fair_;
};
