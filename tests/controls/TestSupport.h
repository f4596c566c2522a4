// Bitmaps made in code, a window to show controls in and a paint counter,
// for the control tests.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QWidget>

#include "PictureHolder.h"

// A 24-bit image filled with one colour.
QImage FilledImage(int width, int height, QRgb color);
// The image as the bytes of a BMP file (24-bit for RGB images, 8-bit for
// indexed ones).
QByteArray BmpBytes(const QImage& image);
// Loads `image` through a BMP file in memory; fails the test when it cannot.
void LoadBmp(PictureHolder& picture, const QImage& image);
// The bit count stored in a BMP file's header.
int BmpHeaderBits(const QByteArray& bmp);
// An 8-bit indexed copy of `image`.
QImage Indexed8(const QImage& image);

// A top-level window painted in one colour, shown offscreen.
class ColoredWindow : public QWidget {
 public:
  explicit ColoredWindow(QRgb background, int width, int height);
  // Shows the window and waits until it can take input and be grabbed.
  void ShowAndWait();
  // The window as it shows now, as opaque RGB32 pixels.
  QImage Snapshot();
  // The pixel of `snapshot` at a point of `child`.
  QRgb PixelOf(const QImage& snapshot, QWidget* child, int x, int y);
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget);
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Lets pending paints finish, then forgets them.
void SettlePaints(PaintCounter& counter);
