// What the filter control needs of the window's controls and of the open
// file. The window's widgets implement these; the tests use the plain
// objects of PlainControls.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A slider with an integer range; Min is its top end.
class SliderControl {
 public:
  virtual ~SliderControl() = default;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual int Position() const = 0;
  // Clamps to [Min, Max]; raises the change handler only when the position
  // really changes.
  virtual void SetPosition(int position) = 0;
  virtual void SetOnChange(std::function<void()> handler) = 0;
};

class TextLabel {
 public:
  virtual ~TextLabel() = default;
  virtual void SetText(const std::string& text) = 0;
};

// A progress display with the range 0 to 100.
class ProgressDisplay {
 public:
  virtual ~ProgressDisplay() = default;
  virtual void SetPosition(int percent) = 0;
};

// The four operations the level scan reads the open file with.
class ScanSource {
 public:
  virtual ~ScanSource() = default;
  // Back to the first frame.
  virtual bool Restart() = 0;
  // 1 or 2; anything else is scanned as mono.
  virtual int ChannelCount() = 0;
  // Whole percentage of the data already read.
  virtual int Progress() = 0;
  // Fills buffer[0..lastIndex]; returns the frames delivered, 0 at the end.
  // Every sample after them is zero.
  virtual int ReadSamples(std::int16_t* buffer, int lastIndex) = 0;
};
