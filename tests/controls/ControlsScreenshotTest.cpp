// Renders the window's three sliders and two lamps offscreen and keeps the
// picture in the build folder, to look at.
#include <QPainter>

#include <gtest/gtest.h>

#include "MyHSlide.h"
#include "PictureTray.h"
#include "TestSupport.h"

namespace {

constexpr QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);

// A 25 x 14 knob: a dark bar with a light centre line, on white that is left out.
QImage KnobPicture() {
  QImage image = FilledImage(25, 14, qRgb(255, 255, 255));
  QPainter painter(&image);
  painter.fillRect(1, 1, 23, 12, QColor(60, 60, 70));
  painter.fillRect(2, 2, 21, 3, QColor(120, 120, 135));
  painter.fillRect(2, 5, 21, 1, QColor(250, 250, 250));
  painter.end();
  return image;
}

// A round lamp of `color` on white, the size of the window's small lamps.
QImage LampPicture(QColor color, int width, int height) {
  QImage image = FilledImage(width, height, qRgb(255, 255, 255));
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(1, 1, width - 3, height - 3);
  painter.end();
  return image;
}

// A lamp that fades from `dark` to `lit`, sized by its pictures, with white
// left out.
TBlendBMP* AddLamp(QWidget& window, QPoint at, QSize size, QColor lit, QColor dark, int ratio) {
  auto* lamp = new TBlendBMP(&window);
  lamp->move(at);
  lamp->SetAutoSize(true);
  LoadBmp(lamp->BMP1(), LampPicture(lit, size.width(), size.height()));
  LoadBmp(lamp->BMP2(), LampPicture(dark, size.width(), size.height()));
  lamp->SetTransparent(true);
  lamp->SetBlendRatio(ratio);
  return lamp;
}

TEST(ControlsScreenshotTest, RendersSlidersAndLamps) {
  ColoredWindow window(kSilver, 450, 300);
  auto* tray = new TPictureTray(&window);
  LoadBmp(tray->Picture(), KnobPicture());
  tray->SetX(12);
  tray->SetY(5);
  tray->SetTransparent(true);
  tray->Loaded();

  const struct {
    int x, min, position;
  } layout[] = {{25, 0, 0}, {109, 0, 50}, {188, -100, 100}};
  TMyVSlide* sliders[3];
  for (int i = 0; i < 3; ++i) {
    sliders[i] = new TMyVSlide(&window);
    sliders[i]->setGeometry(layout[i].x, 60, 30, 217);
    sliders[i]->SetKnobImage(tray);
    sliders[i]->SetKnobWidth(14);
    sliders[i]->SetMax(100);
    sliders[i]->SetMin(layout[i].min);
    sliders[i]->SetPosition(layout[i].position);
    sliders[i]->Loaded();
  }

  TBlendBMP* overflow = AddLamp(window, QPoint(270, 40), QSize(16, 16), QColor(255, 40, 40), QColor(90, 20, 20), 100);
  TBlendBMP* filterLamp =
      AddLamp(window, QPoint(352, 32), QSize(88, 32), QColor(40, 230, 60), QColor(20, 70, 30), 50);

  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  const QString path = QStringLiteral(RUVOWF_SCREENSHOT_DIR "/controls-screenshot.png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();

  // The light line sits on the anchor row, so it lands on each knob's centre,
  // half the knob width below its top.
  const int expectedTops[] = {0, 101, 202};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sliders[i]->KnobOffset(), expectedTops[i]);
    EXPECT_EQ(window.PixelOf(shot, sliders[i], 15, expectedTops[i] + 7), qRgb(250, 250, 250)) << i;
  }
  EXPECT_EQ(overflow->size(), QSize(16, 16));
  EXPECT_EQ(window.PixelOf(shot, overflow, 8, 8), qRgb(255, 40, 40));
  EXPECT_EQ(window.PixelOf(shot, overflow, 0, 15), kSilver);  // white corner left out
  EXPECT_EQ(window.PixelOf(shot, filterLamp, 44, 16), qRgb(30, 150, 45));
}

}  // namespace
