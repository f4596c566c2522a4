// Lets the window's Qt widgets serve the filter control: a label as a
// readout, a progress bar as a progress display.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "ControlInterfaces.h"

class LabelText : public TextLabel {
 public:
  explicit LabelText(QLabel* label) : label_(label) {}
  void SetText(const std::string& text) override {
    if (label_) label_->setText(QString::fromStdString(text));
  }

 private:
  QPointer<QLabel> label_;
};

// `repaintAtOnce` draws each change before returning, for bars that move
// while the window is busy.
class ProgressBarDisplay : public ProgressDisplay {
 public:
  explicit ProgressBarDisplay(QProgressBar* bar, bool repaintAtOnce = false) : bar_(bar), repaint_(repaintAtOnce) {}
  void SetPosition(int percent) override {
    if (!bar_ || percent == bar_->value()) return;
    bar_->setValue(percent);
    if (repaint_) bar_->repaint();
  }

 private:
  QPointer<QProgressBar> bar_;
  bool repaint_;
};
