/*
 * Implements a vertical slider in two layers: a base with the range, position, keys and knob
 * picture, and a class on top that draws and follows the mouse. Keys and drags both end in
 * SetPosition, which clamps the value, calls the change handler, then moves the knob and repaints.
 * The knob's offset is a cached figure computed from position, range and travel. Setting a knob
 * image only stores the tray; Loaded must run afterwards to subscribe to its picture's changes.
 */
#include "MyHSlide.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ControlAccessibility.h"
#include "FlagScope.h"

namespace {

// Widgets are never larger than this, so pixel figures beyond it are
// clamped before they enter a product: the 64-bit products cannot overflow.
constexpr std::int64_t kMaxPixels = QWIDGETSIZE_MAX;

std::int64_t ClampPixels(std::int64_t pixels) { return std::clamp(pixels, -kMaxPixels, kMaxPixels); }

int ClampToInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Rounds down, not toward zero: a pointer at -0.5 gives -1, above the widget, where a plain cast
// would give 0.
int PointerY(const QMouseEvent* event) { return static_cast<int>(std::floor(event->position().y())); }

const QColor kArrowFill(0xC0, 0xC0, 0xC0);

}  // namespace

// ---- TMySlideBase ----

TMySlideBase::TMySlideBase(QWidget* parent) : QWidget(parent) {
  InstallControlAccessibility();
  // Focus comes by the Tab key only; a click does not take it.
  setFocusPolicy(Qt::TabFocus);
  SetKnobWidth(12);
}

// The subscribed handler holds `this`, so it must not stay with a tray that outlives the slider.
TMySlideBase::~TMySlideBase() { DropSubscription(); }

// Both mappings truncate toward zero, as C++ division does, so a drag just
// above the top gives a value above Min - 1 that the position then clamps.
int TMySlideBase::KnobOffsetFor(int position, int min, int max, int travel) {
  // With range 0 to 100 and travel 87, position 50 gives 50 * 87 / 100 = 43. The difference is
  // taken in 64 bits because two ints can be further apart than an int can hold.
  const std::int64_t range = std::int64_t{max} - min;
  if (range == 0) return 0;
  return ClampToInt((std::int64_t{position} - min) * ClampPixels(travel) / range);
}

// The way back from a knob offset, exact only up to the truncation: with range 0 to 100 and travel
// 87, offset 43 gives 4300 / 87 = 49, though position 50 was drawn there. Without travel there is
// nothing to divide by, so the result is `min`.
std::int64_t TMySlideBase::PositionForKnobTop(int knobTop, int min, int max, int travel) {
  if (travel <= 0) return min;
  return min + (std::int64_t{max} - min) * ClampPixels(knobTop) / ClampPixels(travel);
}

void TMySlideBase::SetKnobWidth(int width) {
  knobWidth_ = width;
  update();
}

void TMySlideBase::UpdateKnobOffset() { knobOffset_ = KnobOffsetFor(position_, min_, max_, Travel()); }

void TMySlideBase::SetOnChange(TNotifyEvent handler) { onChange_ = std::move(handler); }

void TMySlideBase::SetOnChange(std::function<void()> handler) {
  // An empty handler must be stored as an empty event: wrapped in the lambda below it would pass
  // SetPosition's test and throw when called.
  if (!handler) {
    SetOnChange(TNotifyEvent());
    return;
  }
  SetOnChange(TNotifyEvent([handler = std::move(handler)](QObject*) { handler(); }));
}

void TMySlideBase::SetMin(int min) {
  min_ = min;
  update();
}

void TMySlideBase::SetMax(int max) {
  max_ = max;
  update();
}

void TMySlideBase::SetPosition(int position) {
  if (position < min_) position = min_;
  if (position > max_) position = max_;
  // An unchanged value raises no event, so a handler that sets the same position again does not
  // recurse.
  if (position == position_) return;
  position_ = position;
  if (onChange_) {
    // The handler may replace itself while it runs.
    const TNotifyEvent handler = onChange_;
    handler(this);
  }
  // Computed after the handler, which may have set yet another position; the offset then follows
  // the final one.
  UpdateKnobOffset();
  update();
  AnnounceValue(this);
}

void TMySlideBase::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      // Min is at the top of the slider, so moving up lowers the value.
      SetPosition(position_ - lineStep_);
      break;
    case Qt::Key_Down:
      SetPosition(position_ + lineStep_);
      break;
    case Qt::Key_PageUp:
      SetPosition(ClampToInt(std::int64_t{position_} - 10 * std::int64_t{lineStep_}));
      break;
    case Qt::Key_PageDown:
      SetPosition(ClampToInt(std::int64_t{position_} + 10 * std::int64_t{lineStep_}));
      break;
    case Qt::Key_Home:
      SetPosition(min_);
      break;
    case Qt::Key_End:
      SetPosition(max_);
      break;
    default:
      // Left to QWidget, which ignores the key so that the parent can have it.
      return QWidget::keyPressEvent(event);
  }
  event->accept();
}

void TMySlideBase::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focusMark_ = ShowsFocusMark(event->reason());
  update();
}

void TMySlideBase::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  focusMark_ = false;
  update();
}

// The knob's outline covers knobWidth_ + 1 rows. At height 100 and knob 12 the travel is 87, and
// the lowest knob ends on row 99, the last one. A slider too short for its knob gives zero or
// less.
int TMySlideBase::Travel() const { return ClampToInt(std::int64_t{height()} - knobWidth_ - 1); }

bool TMySlideBase::CanResize(int& newWidth, int& newHeight) {
  bool resize = newWidth > knobWidth_;
  if (OnCanResize) OnCanResize(this, newWidth, newHeight, resize);
  return resize;
}

void TMySlideBase::SetBounds(int left, int top, int width, int height) {
  // A plain move skips the check, but a refused resize drops the move with it.
  if (width != this->width() || height != this->height()) {
    if (!CanResize(width, height)) return;
  }
  setGeometry(left, top, width, height);
}

void TMySlideBase::Loaded() {
  if (knobImage_) {
    // Dropped first, so that a repeated call does not leave a handler with an earlier tray.
    DropSubscription();
    knobImage_->Picture().Subscribe(this, [this] {
      if (!painting_) update();
    });
    subscribedTray_ = knobImage_;
  }
  UpdateKnobOffset();
}

void TMySlideBase::StoreKnobImage(TPictureTray* tray) {
  // Otherwise the end of the old tray would still call into this slider after it has changed to
  // another.
  QObject::disconnect(removalConnection_);
  // A slider that draws from another tray no longer needs the old one's
  // notifications, and must not leave a handler behind that points at it.
  if (subscribedTray_ != tray) DropSubscription();
  knobImage_ = tray;
  if (tray) {
    removalConnection_ = connect(tray, &QObject::destroyed, this, [this](QObject* removed) {
      if (removed == knobImage_) SetKnobImage(nullptr);
    });
  }
}

void TMySlideBase::DropSubscription() {
  if (subscribedTray_) subscribedTray_->Picture().Unsubscribe(this);
  subscribedTray_ = nullptr;
}

void TMySlideBase::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  dragging_ = false;
  update();
}

// ---- TMyVSlide ----

TMyVSlide::TMyVSlide(QWidget* parent) : TMySlideBase(parent) {
  // Hover follows the pointer without a button held.
  setMouseTracking(true);
  resize(30, 100);
  UpdateKnobOffset();
}

void TMyVSlide::SetKnobImage(TPictureTray* tray) {
  StoreKnobImage(tray);
  // The knob's size along the travel is the picture's height. It only grows here: after a 20-pixel
  // picture, one of 16 leaves it at 20.
  if (tray && !tray->Picture().IsEmpty() && tray->Picture().Height() > knobWidth()) {
    SetKnobWidth(tray->Picture().Height());
  }
  update();
}

void TMyVSlide::paintEvent(QPaintEvent*) {
  FlagScope painting(painting_);
  QPainter painter(this);
  if (focusMark_) DrawFocusMark(painter, rect());
  TPictureTray* tray = knobImage();
  if (tray && !tray->Picture().IsEmpty()) {
    // The tray's anchor point goes on the knob's centre, centred across.
    PictureHolder& picture = tray->Picture();
    picture.SetGraphicTransparent(true);
    // With width 30, offset 43, knob 12 and a tray at (10, 6), the picture's corner goes to (5,
    // 43).
    picture.Draw(painter, width() / 2 - tray->x(), knobOffset_ + knobWidth() / 2 - tray->y());
    return;
  }
  // An arrow pointing at the left edge.
  const int t = knobOffset_;
  const int k = knobWidth();
  const int w = width();
  const QPolygon arrow({QPoint(1, t + k / 2), QPoint(w / 4, t), QPoint(w - 1, t), QPoint(w - 1, t + k),
                        QPoint(w / 4, t + k), QPoint(1, t + k / 2)});
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  painter.setBrush(kArrowFill);
  painter.drawPolygon(arrow);
}

void TMyVSlide::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Remembers where the knob was gripped, so it does not jump to the pointer: with the knob at 43,
  // a press at 47 stores -4, and moving to 57 puts the knob's top at 53.
  grabOffset_ = ClampToInt(std::int64_t{knobOffset_} - PointerY(event));
  // hover_ comes from the latest mouse move, so a press beside the knob starts no drag.
  if (hover_) dragging_ = true;
}

void TMyVSlide::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const int y = PointerY(event);
  if (dragging_) {
    if (Travel() > 0) {
      const int knobTop = ClampToInt(std::int64_t{y} + grabOffset_);
      SetPosition(ClampToInt(PositionForKnobTop(knobTop, Min(), Max(), Travel())));
    }
    SetHover(false);
    return;
  }
  // Both edges are excluded: a knob of 12 at offset 43 reacts from row 44 to row 54.
  SetHover(y > knobOffset_ && y < std::int64_t{knobOffset_} + knobWidth());
}

void TMyVSlide::SetHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  if (hover) {
    setCursor(Qt::SplitVCursor);
  } else {
    unsetCursor();
  }
  update();
}
