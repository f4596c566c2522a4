/*
 * Paints the bar in layers, each over the one before: the base bar, the levels, the clip marks,
 * then the focus mark. Mouse and keys do not change the bar's value here; they only call
 * OnPreview, OnSeek or OnStep, where set, and the owner acts on them. New marks and levels are
 * stored and a repaint is requested, so the drawing itself happens later in paintEvent.
 */
#include "TSeekBar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ControlAccessibility.h"

namespace {

const QColor kClipMark(0xFF, 0x3B, 0x30);
// The level over the part not played yet, on the bar's dark ground...
const QColor kPeak(0x5E, 0x63, 0x6C);
const QColor kRms(0xA9, 0xAF, 0xB8);
// ...and over the part played, on the amber of the played part.
const QColor kPlayedPeak(0xB8, 0x6C, 0x20);
const QColor kPlayedRms(0x6E, 0x3C, 0x0C);
// The quietest level drawn, in dB: the bar is 15 pixels high, and a linear
// scale would hide everything but the loudest passages.
constexpr double kFloorDb = -36;

// How much of the half height a level takes, 0 to 1.
double Reach(float level) {
  if (level <= 0) return 0;
  // The floor maps to 0 and a level of 1 to 1: 0.5 is about -6 dB, so (-6 + 36) / 36 gives about
  // 0.83.
  return std::clamp((20 * std::log10(double(level)) - kFloorDb) / -kFloorDb, 0.0, 1.0);
}

}  // namespace

TSeekBar::TSeekBar(QWidget* parent) : QProgressBar(parent) { setFocusPolicy(Qt::StrongFocus); }

void TSeekBar::AddClipMark(double fraction) {
  // With 1024 cells, 0.5 gives 511.5, cut to cell 511, and 1.0 gives the last cell, 1023, so the
  // index stays in range.
  const auto cell = static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * double(clipMarks_.size() - 1));
  if (clipMarks_[cell]) return;
  clipMarks_[cell] = true;
  update();
}

void TSeekBar::ClearClipMarks() {
  if (ClipMarkCount() == 0) return;
  std::fill(clipMarks_.begin(), clipMarks_.end(), false);
  update();
}

void TSeekBar::SetClipMarks(std::vector<bool> marks) {
  // A set of another size is ignored, which keeps the number of cells fixed; an equal set costs no
  // repaint.
  if (marks.size() != clipMarks_.size() || marks == clipMarks_) return;
  clipMarks_ = std::move(marks);
  update();
}

int TSeekBar::ClipMarkCount() const { return static_cast<int>(std::count(clipMarks_.begin(), clipMarks_.end(), true)); }

void TSeekBar::SetLevels(LevelOverview::Picture levels) {
  levels_ = std::move(levels);
  update();
}

void TSeekBar::DrawLevels(QPainter& painter) const {
  const int count = static_cast<int>(levels_.Columns.size());
  const int inner = LevelsWidth();
  if (count == 0 || inner == 0) return;
  const double middle = height() / 2.0;
  const double half = (height() - 4) / 2.0;
  // A value of 25 in 0 to 100 over 400 pixels makes 100 of them played; the max keeps an empty
  // range from dividing by zero.
  const int played = static_cast<int>(double(value() - minimum()) / std::max(maximum() - minimum(), 1) * inner);
  const int filled = static_cast<int>(levels_.Filled * inner + 0.5);
  for (int x = 0; x < std::min(inner, filled); ++x) {
    // Since x stays below inner, the index stays below count: with 200 columns over 400 pixels, x
    // = 399 gives column 199.
    const LevelOverview::Level& level = levels_.Columns[static_cast<std::size_t>(x * count / inner)];
    const bool wasPlayed = x < played;
    const double peak = Reach(level.Peak) * half;
    // The RMS is drawn over the peak, so it may not reach beyond it.
    const double rms = std::min(Reach(level.Rms) * half, peak);
    const qreal px = 1.5 + x;
    painter.setPen(wasPlayed ? kPlayedPeak : kPeak);
    if (peak > 0) painter.drawLine(QPointF(px, middle - peak), QPointF(px, middle + peak));
    painter.setPen(wasPlayed ? kPlayedRms : kRms);
    if (rms > 0) painter.drawLine(QPointF(px, middle - rms), QPointF(px, middle + rms));
  }
}

void TSeekBar::paintEvent(QPaintEvent* event) {
  QProgressBar::paintEvent(event);
  QPainter painter(this);
  DrawLevels(painter);
  painter.setPen(kClipMark);
  const double last = double(clipMarks_.size() - 1);
  for (std::size_t cell = 0; cell < clipMarks_.size(); ++cell) {
    if (!clipMarks_[cell]) continue;
    // The first cell lands on x = 1 and the last on width() - 2, one pixel inside each end.
    const int x = 1 + static_cast<int>(double(cell) / last * (width() - 3));
    painter.drawLine(x, 2, x, height() - 3);
  }
  if (focusMark_) DrawFocusMark(painter, rect());
}

double TSeekBar::FractionAt(const QMouseEvent* event) const {
  // The last pixel gives exactly 1; the clamp holds a drag that leaves the bar at its nearer end.
  return width() > 1 ? std::clamp(event->position().x() / (width() - 1), 0.0, 1.0) : 0.0;
}

void TSeekBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QProgressBar::mousePressEvent(event);
  dragging_ = true;
  if (OnPreview) OnPreview(FractionAt(event));
  event->accept();
}

void TSeekBar::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QProgressBar::mouseMoveEvent(event);
  if (OnPreview) OnPreview(FractionAt(event));
  event->accept();
}

void TSeekBar::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go of another button during a drag leaves the drag under way.
  if (!dragging_ || event->button() != Qt::LeftButton) return QProgressBar::mouseReleaseEvent(event);
  dragging_ = false;
  if (OnSeek) OnSeek(FractionAt(event));
  event->accept();
}

void TSeekBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      if (OnStep) OnStep(-1, false);
      break;
    case Qt::Key_Right:
      if (OnStep) OnStep(1, false);
      break;
    case Qt::Key_Home:
      if (OnStep) OnStep(0, true);
      break;
    default:
      return QProgressBar::keyPressEvent(event);
  }
  event->accept();
}

void TSeekBar::focusInEvent(QFocusEvent* event) {
  QProgressBar::focusInEvent(event);
  focusMark_ = ShowsFocusMark(event->reason());
  update();
}

void TSeekBar::focusOutEvent(QFocusEvent* event) {
  QProgressBar::focusOutEvent(event);
  focusMark_ = false;
  update();
}
