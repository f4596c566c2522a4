#include "TSeekBar.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "ControlAccessibility.h"

namespace {

const QColor kClipMark(0xFF, 0x3B, 0x30);

}  // namespace

TSeekBar::TSeekBar(QWidget* parent) : QProgressBar(parent) { setFocusPolicy(Qt::StrongFocus); }

void TSeekBar::AddClipMark(double fraction) {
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
  if (marks.size() != clipMarks_.size() || marks == clipMarks_) return;
  clipMarks_ = std::move(marks);
  update();
}

int TSeekBar::ClipMarkCount() const { return static_cast<int>(std::count(clipMarks_.begin(), clipMarks_.end(), true)); }

void TSeekBar::paintEvent(QPaintEvent* event) {
  QProgressBar::paintEvent(event);
  QPainter painter(this);
  painter.setPen(kClipMark);
  const double last = double(clipMarks_.size() - 1);
  for (std::size_t cell = 0; cell < clipMarks_.size(); ++cell) {
    if (!clipMarks_[cell]) continue;
    const int x = 1 + static_cast<int>(double(cell) / last * (width() - 3));
    painter.drawLine(x, 2, x, height() - 3);
  }
  if (focusMark_) DrawFocusMark(painter, rect());
}

double TSeekBar::FractionAt(const QMouseEvent* event) const {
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
