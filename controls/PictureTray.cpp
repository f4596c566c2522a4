/*
 * Implements the shared picture holder with its anchor point, and the lamp that mixes two bitmaps
 * pixel by pixel. The tray reports changes through its picture's single subscriber. The lamp
 * subscribes to both of its own bitmaps: a change runs PictureChanged, which settles size, opacity
 * and transparent colour and asks for a repaint, and paintEvent then blends into a kept image.
 * Mouse and keyboard input is passed on to the handlers that are set.
 */
#include "PictureTray.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ControlAccessibility.h"
#include "FlagScope.h"

namespace {

// Fixed-point one for the blend: the two weights add up to it, so equal channels come out
// unchanged.
constexpr int kWeightOne = 4096;

}  // namespace

// ---- TPictureTray ----

TPictureTray::TPictureTray(QObject* owner) : QObject(owner) {}

void TPictureTray::SetPicture(const PictureHolder& picture) {
  picture_.Assign(picture);
  // Assign copied the source's switch as well, so the tray's own flag is put back here. When the
  // two differ, the subscriber is notified twice.
  picture_.SetGraphicTransparent(transparent_);
}

bool TPictureTray::Transparent() const { return picture_.GraphicTransparent(); }

void TPictureTray::SetTransparent(bool transparent) {
  picture_.SetGraphicTransparent(transparent);
  // Stored even without a graphic, where the call above does nothing; SetPicture or Loaded applies
  // it later.
  transparent_ = transparent;
}

void TPictureTray::SetX(int x) {
  x_ = x;
  // Only the anchor moved, so this notifies without discarding the picture's cached drawable.
  picture_.Changed();
}

void TPictureTray::SetY(int y) {
  y_ = y;
  picture_.Changed();
}

void TPictureTray::Loaded() { picture_.SetGraphicTransparent(transparent_); }

// ---- TBlendBMP ----

const char* const TBlendBMP::kUnsuitablePicturesText = "BMP1,BMP2に同じサイズの24色BMPを設定して下さい";

TBlendBMP::TBlendBMP(QWidget* parent) : QWidget(parent) {
  InstallControlAccessibility();
  // Without tracking, Qt would send move events only while a button is held.
  setMouseTracking(true);
  bmp1_.Subscribe(this, [this] { PictureChanged(); });
  bmp2_.Subscribe(this, [this] { PictureChanged(); });
  resize(105, 105);
}

void TBlendBMP::SetBlendRatio(int ratio) {
  blendRatio_ = ratio;
  update();
}

void TBlendBMP::SetBMP1(const PictureHolder& picture) {
  // Assign already runs PictureChanged through the subscription, which handles size, opacity and
  // colour.
  bmp1_.Assign(picture);
  update();
}

void TBlendBMP::SetBMP2(const PictureHolder& picture) {
  bmp2_.Assign(picture);
  update();
}

void TBlendBMP::SetTransparentColor(ControlColor color) {
  // A colour set by hand lasts until the next PictureChanged with a 24-bit BMP1, which takes the
  // colour from that bitmap again. Set it after the pictures and the transparent switch.
  transparentColor_ = color;
  update();
}

void TBlendBMP::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  PictureChanged();
}

void TBlendBMP::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustToBMP1();
}

// Ratio 50 gives 2048 and ratio 100 gives 4096, which leaves BMP2 a weight of 0; -5 counts as 0.
int TBlendBMP::Weight1(int ratio) { return std::clamp(ratio, 0, 100) * kWeightOne / 100; }

bool TBlendBMP::CanBlend(const PictureHolder& bmp1, const PictureHolder& bmp2) {
  return bmp1.HasGraphic() && bmp2.HasGraphic() && bmp2.Width() == bmp1.Width() && bmp2.Height() == bmp1.Height() &&
         bmp2.BitsPerPixel() == bmp1.BitsPerPixel() && bmp1.BitsPerPixel() == 24;
}

void TBlendBMP::RenderBlend(const QImage& pixels1, const QImage& pixels2, int ratio, bool transparent,
                            ControlColor transparentColor, QImage& out) {
  if (pixels2.size() != pixels1.size()) {
    out = QImage();
    return;
  }
  // Shared, not copied, when they are RGB32 already, as the pictures' pixels are.
  const QImage image1 = pixels1.convertToFormat(QImage::Format_RGB32);
  const QImage image2 = pixels2.convertToFormat(QImage::Format_RGB32);
  // An image of the right size and format is reused without clearing, since the loop below writes
  // every pixel.
  if (out.size() != image1.size() || out.format() != QImage::Format_ARGB32) {
    out = QImage(image1.size(), QImage::Format_ARGB32);
  }
  const int w1 = Weight1(ratio);
  const int w2 = kWeightOne - w1;
  // Each channel is truncated, not rounded: ratio 50 gives the mean rounded down.
  const auto mix = [w1, w2](unsigned channel1, unsigned channel2) {
    // With ratio 50, channels 255 and 0 give 255 * 2048 / 4096 = 127.
    return static_cast<unsigned>((static_cast<int>(channel1) * w1 + static_cast<int>(channel2) * w2) / kWeightOne);
  };
  for (int row = 0; row < image1.height(); ++row) {
    const auto* line1 = reinterpret_cast<const QRgb*>(image1.constScanLine(row));
    const auto* line2 = reinterpret_cast<const QRgb*>(image2.constScanLine(row));
    auto* target = reinterpret_cast<QRgb*>(out.scanLine(row));
    for (int column = 0; column < image1.width(); ++column) {
      const QRgb p1 = line1[column];
      const QRgb p2 = line2[column];
      // Only the first image decides; the second image's colour at this place does not matter.
      if (transparent && ColorFromQRgb(p1) == transparentColor) {
        target[column] = 0;
        continue;
      }
      target[column] = qRgb(mix(qRed(p1), qRed(p2)), mix(qGreen(p1), qGreen(p2)), mix(qBlue(p1), qBlue(p2)));
    }
  }
}

void TBlendBMP::paintEvent(QPaintEvent*) {
  FlagScope painting(painting_);
  QPainter painter(this);
  if (!CanBlend(bmp1_, bmp2_)) {
    painter.setPen(palette().color(QPalette::WindowText));
    // drawText takes the baseline, so adding the ascent puts the top of the text about 3 pixels
    // down.
    painter.drawText(3, 3 + painter.fontMetrics().ascent(), QString::fromUtf8(kUnsuitablePicturesText));
    return;
  }
  RenderBlend(bmp1_.Pixels(), bmp2_.Pixels(), blendRatio_, transparent_, transparentColor_, blended_);
  painter.drawImage(QPoint(0, 0), blended_);
  if (focusMark_) DrawFocusMark(painter, rect());
}

void TBlendBMP::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Other keys go to QWidget, which ignores them so that the parent can have them.
  if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) return QWidget::keyPressEvent(event);
  event->accept();
  if (OnClick) OnClick(this);
  // Comes after OnClick, so a state the handler switched is already the new one.
  AnnounceValue(this);
}

void TBlendBMP::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focusMark_ = ShowsFocusMark(event->reason());
  update();
}

void TBlendBMP::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  focusMark_ = false;
  update();
}

void TBlendBMP::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Growing the lamp beyond the blend uncovers pixels, so the opaque attribute has to be worked
  // out again.
  UpdateOpacity();
}

void TBlendBMP::PictureChanged() {
  // The size is settled first because UpdateOpacity compares it with BMP1's.
  AdjustToBMP1();
  UpdateOpacity();
  if (bmp1_.HasGraphic() && bmp1_.BitsPerPixel() == 24) SetTransparentColor(bmp1_.TransparentColor() & 0x00FFFFFFu);
  if (!painting_) update();
}

void TBlendBMP::AdjustToBMP1() {
  if (autoSize_ && !bmp1_.IsEmpty()) resize(bmp1_.Width(), bmp1_.Height());
}

// The parent need not paint beneath the lamp only when the blend covers every
// pixel of it; otherwise the undrawn pixels would show stale content.
void TBlendBMP::UpdateOpacity() {
  // A 32 x 32 blend on a 40 x 32 lamp does not cover it; a bitmap larger than the lamp does.
  const bool covers = CanBlend(bmp1_, bmp2_) && !transparent_ && !bmp1_.GraphicTransparent() &&
                      bmp1_.Width() >= width() && bmp1_.Height() >= height();
  setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void TBlendBMP::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) leftPressed_ = true;
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void TBlendBMP::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press. Handling it as a press raises OnMouseDown
  // and sets leftPressed_, so the second release counts as a click too.
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

void TBlendBMP::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), at.x(), at.y());
}

// A click is a left press and release that both happen on the lamp.
void TBlendBMP::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Decided before leftPressed_ is cleared and before OnMouseUp runs. A left press released
  // outside the lamp raises OnMouseUp but no OnClick.
  const bool click = event->button() == Qt::LeftButton && leftPressed_ && rect().contains(at);
  if (event->button() == Qt::LeftButton) leftPressed_ = false;
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
  if (click && OnClick) OnClick(this);
}
