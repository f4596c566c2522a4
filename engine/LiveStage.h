// The part of playback that runs at the last moment, on the sound device's
// own thread, piece by piece just before the device takes the sound: the
// fade-in of a start, the filter with the settings of that very moment, the
// fair comparison's gain, and the short fade-out of a stop. Reading stays
// ahead, block by block, on the front end's side; a slider moved now is in
// the next piece the device plays, not behind the blocks already queued.
//
// The filter is a per-sample one, so pieces of any size make the same
// samples as whole blocks: for constant settings the sound is what a
// conversion writes, the fade-in aside.
//
// The device-thread side neither allocates, nor locks, nor calls the
// system. The front end's side hands it settings through a LatestValue and
// reads what it reports through atomics; Start is only called while the
// device holds no block of this stage (before opening it, or after a
// reset), which the device's own hand-over of blocks orders.
#pragma once

#include <atomic>
#include <cstdint>

#include "EnhanceFilter.h"
#include "FairComparison.h"
#include "HeardTap.h"
#include "LatestValue.h"

// What the sliders and the switch set, as the stage needs it.
struct LiveSettings {
  FilterTargets Targets;
  bool FilterOn = true;
  double Level = 1;  // the input level the controls set; 1 is unity
};

// What the reader says of a block it filled.
struct BlockTag {
  std::int64_t SourceFrame = 0;  // the source frame the block starts at
  int Frames = 0;                // frames from the source; silence follows
  int FadeInFrames = 0;          // a fresh start: the sound rises over these
};

class LiveStage {
 public:
  // About 6 ms at 44100 Hz: short enough to stop at once, long enough not
  // to click.
  static constexpr int kStopFadeFrames = 256;

  explicit LiveStage(int channels = 2);

  // ---- The front end's side ----

  // A fresh start through `filter` (reset, with its settings) for sound of
  // `channels` (1 or 2); `fair`: with the filter switched off, the sound is
  // brought to the loudness the filter gave it. The sound goes on from
  // `fromFrame` of the source, which counts as heard until a piece is.
  void Start(const EnhanceFilter& filter, int channels, bool fair, std::int64_t fromFrame = 0);
  void Publish(const LiveSettings& settings) { settings_.Write(settings); }
  // The next piece fades out; everything after it is silent.
  void RequestStop() { stopRequested_.store(true, std::memory_order_release); }
  // The fade-out of a stop is over.
  bool Silent() const { return silent_.load(std::memory_order_acquire); }
  // Where the fade-out began: the first source frame that was not heard
  // whole. Valid once Silent.
  std::int64_t StopFrame() const { return stopFrame_.load(std::memory_order_acquire); }
  // The source frame after the last one shaped.
  std::int64_t HeardFrame() const { return heardFrame_.load(std::memory_order_relaxed); }
  // Pieces the filter clipped in since Start, and the frame of the last.
  std::uint32_t Clips() const { return clips_.load(std::memory_order_acquire); }
  std::int64_t LastClipFrame() const { return lastClipFrame_.load(std::memory_order_relaxed); }
  // What is heard, before and after shaping, frame for frame, for a
  // picture of it; it takes nothing while it is not enabled, nor anything
  // of a stop's fade-out or of the silence after the source's end.
  HeardTap& Tap() { return tap_; }

  // ---- The device's side ----

  // Shapes `frames` frames in place: frames [offset, offset + frames) of
  // the block `tag` describes.
  void Shape(std::int16_t* samples, int frames, const BlockTag& tag, int offset) noexcept;

 private:
  void FadeIn(std::int16_t* samples, int frames, const BlockTag& tag, int offset) const;
  // The stop's fade-out over what is left of it, then silence.
  void FadeOutAndSilence(std::int16_t* samples, int frames, const BlockTag& tag, int offset);

  LatestValue<LiveSettings> settings_;
  LiveSettings current_;
  EnhanceFilter filter_;
  int channels_;
  bool fair_ = false;
  FairComparison fairMono_{1};
  FairComparison fairStereo_{2};
  int stopFaded_ = -1;  // frames of the stop's fade-out done; -1 before a stop
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> silent_{false};
  std::atomic<std::int64_t> stopFrame_{0};
  std::atomic<std::int64_t> heardFrame_{0};
  std::atomic<std::uint32_t> clips_{0};
  std::atomic<std::int64_t> lastClipFrame_{0};
  HeardTap tap_;
};
