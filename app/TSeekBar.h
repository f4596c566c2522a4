// The window's progress bar, which also takes the user to a place: a click
// or a drag chooses where playback goes on (taken when the button is let
// go), and with the keyboard focus Left and Right step five seconds back or
// on and Home goes to the start. Behind the marks it draws the file's level
// over its length (the peak, and the RMS within it), darker over the part
// played; on top a thin mark wherever the output clipped, and a mark of the
// focus in the skin's amber.
#pragma once

#include <QProgressBar>
#include <algorithm>
#include <functional>
#include <vector>

#include "LevelOverview.h"

class TSeekBar : public QProgressBar {
 public:
  explicit TSeekBar(QWidget* parent = nullptr);

  // A place chosen with the mouse, 0 to 1 along the bar.
  std::function<void(double fraction)> OnSeek;
  // While the button is held: the place the pointer is at, 0 to 1.
  std::function<void(double fraction)> OnPreview;
  // Left and Right: -1 or +1 steps; Home: 0 with `toStart`.
  std::function<void(int steps, bool toStart)> OnStep;

  // Marks the place, 0 to 1, where the output clipped; marks closer than
  // the bar's resolution fall together.
  void AddClipMark(double fraction);
  void ClearClipMarks();
  int ClipMarkCount() const;
  // The marks as they stand, to be put back later as they were.
  std::vector<bool> ClipMarks() const { return clipMarks_; }
  void SetClipMarks(std::vector<bool> marks);

  // The file's level to draw; columns spread evenly over the bar.
  void SetLevels(LevelOverview::Picture levels);
  const LevelOverview::Picture& Levels() const { return levels_; }
  // The width, in pixels, a picture of one column a pixel has.
  int LevelsWidth() const { return std::max(width() - 2, 0); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  double FractionAt(const QMouseEvent* event) const;
  void DrawLevels(QPainter& painter) const;

  // One cell a pixel of the widest bar the window has.
  std::vector<bool> clipMarks_ = std::vector<bool>(1024, false);
  LevelOverview::Picture levels_;
  bool dragging_ = false;
  bool focusMark_ = false;
};
