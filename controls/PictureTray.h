// Two picture parts of the window: TPictureTray, which holds the knob picture
// the three sliders share, and TBlendBMP, the lamp that cross-fades between
// two pictures, used as the overflow lamp and as the Tesvia on/off switch.
//
// TPictureTray holds one picture and an anchor point in it, for controls that
// draw the picture at a place they compute (the slider's knob). Several
// controls may share a tray; its picture has one change subscriber, the
// control that subscribed last.
//
// TBlendBMP is a lamp without a native window of its own: it shows a
// cross-fade of two 24-bit bitmaps of equal size, BlendRatio percent of BMP1.
#pragma once

#include <QObject>
#include <QWidget>

#include "ControlColor.h"
#include "ControlEvents.h"
#include "PictureHolder.h"

class TPictureTray : public QObject {
 public:
  explicit TPictureTray(QObject* owner = nullptr);

  // Copies `picture`, then gives its graphic the stored transparent flag.
  void SetPicture(const PictureHolder& picture);
  // The tray's own picture: load into it directly, or through SetPicture.
  PictureHolder& Picture() { return picture_; }
  const PictureHolder& Picture() const { return picture_; }

  // The graphic's switch; false without a graphic.
  bool Transparent() const;
  void SetTransparent(bool transparent);

  // The anchor point, in pixels from the picture's top-left corner; it may
  // lie outside the picture. Writing it notifies the picture's subscriber.
  int x() const { return x_; }
  int y() const { return y_; }
  void SetX(int x);
  void SetY(int y);

  // Call once the tray is configured: gives a graphic loaded after the
  // transparent flag was set that flag.
  void Loaded();

 private:
  bool transparent_ = false;
  PictureHolder picture_;
  int y_ = 0;
  int x_ = 0;
};

class TBlendBMP : public QWidget {
 public:
  // Shown instead of the blend while the pictures do not suit it.
  static const char* const kUnsuitablePicturesText;

  explicit TBlendBMP(QWidget* parent = nullptr);

  // Share of BMP1 in percent. Not clamped; values outside 0 to 100 are drawn
  // as the nearer end.
  int BlendRatio() const { return blendRatio_; }
  void SetBlendRatio(int ratio);

  // The picture seen at ratio 100; it also drives AutoSize and the automatic
  // TransparentColor. Changing it in place has the same effect as SetBMP1.
  PictureHolder& BMP1() { return bmp1_; }
  const PictureHolder& BMP1() const { return bmp1_; }
  void SetBMP1(const PictureHolder& picture);
  // The picture seen at ratio 0.
  PictureHolder& BMP2() { return bmp2_; }
  const PictureHolder& BMP2() const { return bmp2_; }
  void SetBMP2(const PictureHolder& picture);

  // In transparent mode, pixels whose BMP1 colour equals TransparentColor in
  // all 32 bits are left undrawn.
  ControlColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(ControlColor color);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  // When on, the control takes BMP1's size whenever BMP1 has one.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  // Raised by a click, and with the keyboard focus (which only a lamp given
  // a focus policy takes) by Space or Enter.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // Whether the switch the lamp stands for is on; a lamp that has it is
  // told to a screen reader as a switch, on or off.
  std::function<bool()> SwitchedOn;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // BMP1's weight in 1/4096 for a ratio, truncated toward zero (4 gives 163).
  static int Weight1(int ratio);
  // Both pictures are 24-bit bitmaps of the same size.
  static bool CanBlend(const PictureHolder& bmp1, const PictureHolder& bmp2);
  // Writes the blend of two equally sized images into `out` (resized to
  // their size when needed); pixels left undrawn get alpha 0. Images of
  // different sizes give a null `out`.
  static void RenderBlend(const QImage& pixels1, const QImage& pixels2, int ratio, bool transparent,
                          ControlColor transparentColor, QImage& out);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PictureChanged();
  void AdjustToBMP1();
  void UpdateOpacity();

  int blendRatio_ = 50;
  PictureHolder bmp2_;
  PictureHolder bmp1_;
  bool painting_ = false;
  bool focusMark_ = false;
  bool transparent_ = false;
  ControlColor transparentColor_ = kColorBlack;
  bool autoSize_ = false;
  bool leftPressed_ = false;
  QImage blended_;  // kept between paints to avoid a new image every tick
};
