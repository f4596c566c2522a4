/*
 * Builds the test pictures, turns them into BMP bytes and back, and reads pixels and paint events
 * from widgets shown in a window. Images are RGB32, both when made and when grabbed, so their
 * pixels compare directly with qRgb values.
 */
#include "TestSupport.h"

#include <QBuffer>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

QImage FilledImage(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

QByteArray BmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "BMP"));
  return bytes;
}

void LoadBmp(PictureHolder& picture, const QImage& image) { ASSERT_TRUE(picture.LoadFromData(BmpBytes(image))); }

int BmpHeaderBits(const QByteArray& bmp) {
  // The BMP header keeps the bit count in bytes 28 and 29, low byte first, so the data must hold
  // at least 30 bytes. The casts keep a byte above 127 from turning negative.
  return static_cast<unsigned char>(bmp[28]) | static_cast<unsigned char>(bmp[29]) << 8;
}

QImage Indexed8(const QImage& image) {
  // A full palette, so that the BMP writer keeps 8 bits instead of packing
  // a few colours into 4.
  QImage indexed = image.convertToFormat(QImage::Format_Indexed8);
  QList<QRgb> colors = indexed.colorTable();
  while (colors.size() < 256) colors.append(qRgb(0, 0, 0));
  indexed.setColorTable(colors);
  return indexed;
}

ColoredWindow::ColoredWindow(QRgb background, int width, int height) {
  QPalette colors = palette();
  colors.setColor(QPalette::Window, QColor::fromRgb(background));
  setPalette(colors);
  setAutoFillBackground(true);
  resize(width, height);
}

void ColoredWindow::ShowAndWait() {
  show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
}

QImage ColoredWindow::Snapshot() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

QRgb ColoredWindow::PixelOf(const QImage& snapshot, QWidget* child, int x, int y) {
  // mapTo needs the child to be inside this window.
  return snapshot.pixel(child->mapTo(this, QPoint(x, y)));
}

PaintCounter::PaintCounter(QWidget* widget) { widget->installEventFilter(this); }

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Paint) ++paints;
  // False lets the event go on to the widget, which still paints.
  return false;
}

void SettlePaints(PaintCounter& counter) {
  // Runs the event loop meanwhile, so paints already requested are delivered before the count is
  // reset.
  QTest::qWait(50);
  counter.paints = 0;
}
