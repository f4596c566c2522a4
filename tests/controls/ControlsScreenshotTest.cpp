// Renders the window's three sliders and two lamps offscreen and keeps the
// picture in the build folder, to look at.
#include <QPainter>

#include <gtest/gtest.h>

#include "MyHSlide.h"
#include "PictureTray.h"
#include "TestBitmaps.h"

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

  auto* overflow = new TBlendBMP(&window);
  overflow->move(270, 40);
  overflow->SetAutoSize(true);
  LoadBmp(overflow->BMP1(), LampPicture(QColor(255, 40, 40), 16, 16));
  LoadBmp(overflow->BMP2(), LampPicture(QColor(90, 20, 20), 16, 16));
  overflow->SetTransparent(true);
  overflow->SetBlendRatio(100);

  auto* filterLamp = new TBlendBMP(&window);
  filterLamp->move(352, 32);
  filterLamp->SetAutoSize(true);
  LoadBmp(filterLamp->BMP1(), LampPicture(QColor(40, 230, 60), 88, 32));
  LoadBmp(filterLamp->BMP2(), LampPicture(QColor(20, 70, 30), 88, 32));
  filterLamp->SetTransparent(true);
  filterLamp->SetBlendRatio(50);

  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  const QString path = QStringLiteral(RUVOWF_SCREENSHOT_DIR "/controls-screenshot.png");
  EXPECT_TRUE(shot.save(path)) << path.toStdString();

  // Each knob's centre line lies 5 pixels below the knob's top plus 7 - 5.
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
