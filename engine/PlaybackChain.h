// What playback hears: the source's next frames, read ahead block by block
// on the front end's thread, then shaped at the last moment by the late
// stage on the device's thread (fade-in at a start, the filter with the
// settings of that moment, in a fair comparison the filtered sound's
// loudness, and the stop's fade-out). The reader and the filter are the
// ones a conversion runs: with constant settings, the fade-in is the only
// difference from what Convert writes from the same place.
//
// A front end hands the blocks to its device and the device's pieces to
// Late(); it never reads or filters on its own. Nothing is allocated per
// block.
#pragma once

#include <cstdint>

#include "Engine.h"
#include "LiveStage.h"

class FilterControl;

class PlaybackChain {
 public:
  explicit PlaybackChain(Engine& engine) : engine_(engine) {}

  // A fresh start from where the source stands, through `control`'s filter
  // (reset by the caller): the first block fades in. `fair`: with the
  // filter switched off, the sound of `channels` (1 or 2) is brought to the
  // loudness the filter gave it. Only while the device holds no block.
  void Start(FilterControl& control, int channels, bool fair);
  // What the controls set now is heard from the late stage's next piece.
  void Publish();

  struct Block {
    int Frames;  // read from the source; 0 at its end
    TaskResult Result;
    BlockTag Tag;  // what the late stage makes of the block
  };
  // Fills `samples` with the next `frames` frames of `channels` (1 or 2, the
  // device's layout; a source in the other one fails), as read. A failed
  // read closes the source (see Engine::ReadBlock).
  Block Next(std::int16_t* samples, int frames, int channels);

  // The device's side.
  LiveStage& Late() { return late_; }

  bool FadeInPending = false;  // the next block read fades in

 private:
  Engine& engine_;
  FilterControl* control_ = nullptr;
  LiveStage late_;
};
