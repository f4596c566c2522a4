// Window-free stand-ins for the window's sliders, labels and progress bar,
// for the tests of what drives them.
#pragma once

#include <algorithm>
#include <utility>

#include "ControlInterfaces.h"

class PlainSlider : public SliderControl {
 public:
  // std::clamp needs min to be no greater than max.
  PlainSlider(int min, int max, int position) : min_(min), max_(max), position_(std::clamp(position, min, max)) {}

  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }

  void SetPosition(int position) override {
    position = std::clamp(position, min_, max_);
    // The check follows the clamping: with a range of 0 to 10 and the slider at 10, setting 15
    // calls no handler.
    if (position == position_) return;
    // Stored before the call, so the handler reads the new position, and setting that same
    // position from within it ends at the check above.
    position_ = position;
    if (onChange_) onChange_();
  }

  void SetOnChange(std::function<void()> handler) override { onChange_ = std::move(handler); }

 private:
  int min_;
  int max_;
  int position_;
  std::function<void()> onChange_;
};

class PlainLabel : public TextLabel {
 public:
  void SetText(const std::string& text) override { text_ = text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class PlainProgress : public ProgressDisplay {
 public:
  // Stored as given, with no limit to 0 to 100.
  void SetPosition(int percent) override { position_ = percent; }
  int Position() const { return position_; }

 private:
  int position_ = 0;
};
