// The window's vertical slider with a picture knob, TMyVSlide, and its base
// TMySlideBase; despite the file's name, this file holds no horizontal slider.
//
// TMySlideBase keeps a slider's range, position and the mapping between
// position and pixels; TMyVSlide is its vertical form, a knob dragged up and
// down, drawn from a TPictureTray's picture or, without one, as a grey arrow.
// Neither has a native window of its own; they draw nothing but the knob.
//
// Min is at the top and Max at the bottom. The mappings divide by Max - Min
// and by the travel (height - knobWidth - 1): with Max = Min the knob stays
// at the top, and without travel drags leave the position alone.
//
// Built in code, a slider is configured like a loaded form: set its
// properties, then call Loaded(), which places the knob for the final range
// and size and subscribes the slider to its tray's picture.
//
// The keyboard reaches TMyVSlide with Tab (a click does not take the focus,
// so the mouse works as ever): Up and Down move it one step, Page Up and
// Page Down ten, Home and End to the top and the bottom. It draws a mark of
// the focus in the skin's amber and tells a screen reader its name and
// value (ControlAccessibility.h).
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "ControlEvents.h"
#include "ControlInterfaces.h"
#include "PictureTray.h"

class TMySlideBase : public QWidget, public SliderControl {
 public:
  explicit TMySlideBase(QWidget* parent = nullptr);
  ~TMySlideBase() override;

  // Knob offset for a position: (position - min) * travel / (max - min),
  // truncated toward zero. 0 when max equals min.
  static int KnobOffsetFor(int position, int min, int max, int travel);
  // Position for a knob top at `knobTop`: min + (max - min) * knobTop /
  // travel, truncated toward zero and not yet clamped. `min` when the travel
  // is 0 or less.
  static std::int64_t PositionForKnobTop(int knobTop, int min, int max, int travel);

  TPictureTray* knobImage() const { return knobImage_; }
  virtual void SetKnobImage(TPictureTray* tray) = 0;
  // The knob's extent along the track, in pixels.
  int knobWidth() const { return knobWidth_; }
  virtual void SetKnobWidth(int width);
  virtual void UpdateKnobOffset();
  // Raised after a real change of Position, before the knob moves on screen.
  const TNotifyEvent& OnChange() const { return onChange_; }
  virtual void SetOnChange(TNotifyEvent handler);
  void SetOnChange(std::function<void()> handler) override;

  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }
  // Min and Max do not move the knob; the next position change or Loaded does.
  void SetMin(int min);
  void SetMax(int max);
  void SetPosition(int position) override;

  // True from a press on the knob to the button's release.
  bool Dragging() const { return dragging_; }
  // How far Up or Down moves the position; Page Up and Page Down move ten
  // times as far. A slider that snaps to detents steps from one to the next.
  int LineStep() const { return lineStep_; }
  void SetLineStep(int step) { lineStep_ = std::max(step, 1); }
  // The value a screen reader says, as the readout shows it; the position
  // when unset.
  std::function<QString()> AccessibleValue;
  // Pixels from the control's top to the knob's top edge.
  int KnobOffset() const { return knobOffset_; }
  // Pixels the knob can move.
  int Travel() const;

  // A new size is accepted only when its width exceeds knobWidth; a set
  // OnCanResize handler may then change the answer. Qt's own resize and
  // setGeometry do not ask.
  std::function<void(QObject* sender, int& newWidth, int& newHeight, bool& resize)> OnCanResize;
  bool CanResize(int& newWidth, int& newHeight);
  void SetBounds(int left, int top, int width, int height);

  // End of configuration: subscribes to the tray's picture and places the
  // knob. With several sliders on one tray the last one to call this is the
  // one the picture notifies.
  void Loaded();

 protected:
  // Stores the tray and follows its removal: a tray that goes away leaves
  // the slider without a knob image.
  void StoreKnobImage(TPictureTray* tray);
  void mouseReleaseEvent(QMouseEvent* event) override;

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  int grabOffset_ = 0;
  int lineStep_ = 1;
  bool focusMark_ = false;
  bool dragging_ = false;
  bool painting_ = false;
  int knobOffset_ = 0;
  bool hover_ = false;

 private:
  void DropSubscription();

  TPictureTray* knobImage_ = nullptr;
  int knobWidth_ = 12;
  int min_ = 0;
  int position_ = 0;
  int max_ = 100;
  TNotifyEvent onChange_;
  QMetaObject::Connection removalConnection_;
  // The tray whose picture this slider subscribed to, while it lives.
  QPointer<TPictureTray> subscribedTray_;
};

class TMyVSlide : public TMySlideBase {
 public:
  explicit TMyVSlide(QWidget* parent = nullptr);

  // A tray picture taller than knobWidth raises knobWidth to its height.
  void SetKnobImage(TPictureTray* tray) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void SetHover(bool hover);
};
