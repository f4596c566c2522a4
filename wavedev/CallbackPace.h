// Tells from the times a sound device's callbacks come at whether the sound
// system behind them ran dry.
//
// The sound system plays at a steady pace and asks for more before its
// buffer is empty; the callbacks never run ahead of it, but they come in
// bursts when it asks for more than one callback's worth at a time. What
// counts is how far they fell behind their pace since they were last on
// time: once that is more than the sound system had left when it asked,
// it played silence. Runs on the device's thread: no allocation, no lock.
#pragma once

#include <algorithm>
#include <cstdint>

class CallbackPace {
 public:
  // `periodTicks`: the sound of one callback, in clock ticks; `slackTicks`:
  // how far behind they may fall before the sound system has run dry.
  CallbackPace(std::uint64_t periodTicks, std::uint64_t slackTicks)
      : period_(static_cast<std::int64_t>(periodTicks)), slack_(static_cast<std::int64_t>(slackTicks)) {}

  // A callback at `now` with sound to play; true when the sound system ran
  // dry before it came.
  bool Starved(std::uint64_t now) {
    // The first callbacks fill the sound system's buffer and wait while its
    // stream starts: their pace says nothing yet.
    const bool counting = callbacks_ == kWarmUpCallbacks && last_ != 0;
    if (callbacks_ < kWarmUpCallbacks) ++callbacks_;
    const std::uint64_t last = last_;
    last_ = now;
    if (!counting) return false;
    behind_ = std::max<std::int64_t>(0, behind_ + static_cast<std::int64_t>(now - last) - period_);
    if (behind_ <= slack_) return false;
    // Having run dry, the sound system fills its buffer anew.
    behind_ = 0;
    return true;
  }

  // A callback with nothing to play: the next one with sound sets the pace
  // anew.
  void Idle() {
    last_ = 0;
    behind_ = 0;
  }

  static constexpr int kWarmUpCallbacks = 8;

 private:
  std::int64_t period_;
  std::int64_t slack_;
  std::uint64_t last_ = 0;  // of the last callback with sound; 0 for none
  std::int64_t behind_ = 0;
  int callbacks_ = 0;  // since the device opened, up to kWarmUpCallbacks
};
