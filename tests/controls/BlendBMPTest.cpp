/*
 * Checks a lamp control that mixes two bitmaps by a ratio from 0 to 100, first through its static
 * arithmetic and image functions, then through the pixels of a window that is really shown. Later
 * tests cover the transparent colour, automatic sizing, the opaque-paint flag, the text shown when
 * the bitmaps cannot be blended, and clicks. Lamps placed in a window are its children and are
 * deleted with it. The mouse macro has to stand before the QTest include, where it makes simulated
 * events pass through the window as real ones do.
 */
#include <QSignalSpy>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include "PictureTray.h"
#include "TestSupport.h"

namespace {

constexpr QRgb kBackground = qRgb(0x20, 0x40, 0x60);
// Blue 0 against 25 tells the weight 163 of ratio 4 from 164.
constexpr QRgb kColor1 = qRgb(200, 101, 0);
constexpr QRgb kColor2 = qRgb(11, 20, 25);

// One channel of the blend as the lamp must compute it.
int Mixed(int channel1, int channel2, int w1) { return (channel1 * w1 + channel2 * (4096 - w1)) / 4096; }

// Each channel is truncated on its own. Red at weight 163 is (200 * 163 + 11 * 3933) / 4096 =
// 75863 / 4096, which gives 18.
QRgb MixedColor(QRgb p1, QRgb p2, int w1) {
  return qRgb(Mixed(qRed(p1), qRed(p2), w1), Mixed(qGreen(p1), qGreen(p2), w1), Mixed(qBlue(p1), qBlue(p2), w1));
}

// The expected colour is written out in the table instead of being computed, so a mistake in the
// helper formula cannot hide one in the lamp.
struct RatioCase {
  int ratio;
  int weight1;
  QRgb expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Failures then name the ratio instead of dumping bytes.
void PrintTo(const RatioCase& c, std::ostream* out) { *out << "ratio " << c.ratio; }

class BlendRatioTest : public testing::TestWithParam<RatioCase> {};

// Weights are parts of 4096: ratio 4 gives 4 * 4096 / 100 = 163.84, cut to 163 and not rounded to
// 164.
TEST_P(BlendRatioTest, WeightIsTruncated) { EXPECT_EQ(TBlendBMP::Weight1(GetParam().ratio), GetParam().weight1); }

TEST_P(BlendRatioTest, RenderBlendMixesEveryChannel) {
  QImage out;
  TBlendBMP::RenderBlend(FilledImage(3, 2, kColor1), FilledImage(3, 2, kColor2), GetParam().ratio, false, 0, out);
  // The output image starts out null, so the call must give it its size; a wrong one stops the
  // test before pixels outside it are read.
  ASSERT_EQ(out.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(out.pixel(x, y), GetParam().expected) << x << "," << y;
  }
}

TEST_P(BlendRatioTest, LampShowsTheBlendInItsWindow) {
  ColoredWindow window(kBackground, 160, 160);
  auto* lamp = new TBlendBMP(&window);
  lamp->move(10, 20);
  LoadBmp(lamp->BMP1(), FilledImage(16, 16, kColor1));
  LoadBmp(lamp->BMP2(), FilledImage(16, 16, kColor2));
  lamp->SetBlendRatio(GetParam().ratio);
  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  // Positions are relative to the lamp, so its move to (10, 20) does not enter here. The two
  // corners checked are the first and last pixels of the 16 x 16 blend.
  EXPECT_EQ(window.PixelOf(shot, lamp, 0, 0), GetParam().expected);
  EXPECT_EQ(window.PixelOf(shot, lamp, 15, 15), GetParam().expected);
  // The blend covers the bitmap's size, not the control's 105 x 105.
  EXPECT_EQ(window.PixelOf(shot, lamp, 16, 16), kBackground);
}

// Ratios 0 and 100 must give one bitmap's colour exactly; 4 and 50 show the truncation.
INSTANTIATE_TEST_SUITE_P(Ratios, BlendRatioTest,
                         testing::Values(RatioCase{0, 0, kColor2}, RatioCase{4, 163, qRgb(18, 23, 24)},
                                         RatioCase{50, 2048, qRgb(105, 60, 12)}, RatioCase{100, 4096, kColor1}),
                         [](const testing::TestParamInfo<RatioCase>& info) {
                           return "Ratio" + std::to_string(info.param.ratio);
                         });

TEST(BlendBMPTest, ExpectedColorsFollowTheFormula) {
  // Guards the table above against arithmetic slips.
  EXPECT_EQ(MixedColor(kColor1, kColor2, 163), qRgb(18, 23, 24));
  EXPECT_EQ(MixedColor(kColor1, kColor2, 2048), qRgb(105, 60, 12));
  // Only blue makes this differ: 25 * 3933 / 4096 is just above 24, while 25 * 3932 / 4096 is just
  // below it and is cut to 23.
  EXPECT_NE(MixedColor(kColor1, kColor2, 164), qRgb(18, 23, 24));
}

TEST(BlendBMPTest, RatiosOutsideTheRangeDrawAsTheNearerEnd) {
  QImage out;
  TBlendBMP::RenderBlend(FilledImage(1, 1, kColor1), FilledImage(1, 1, kColor2), 250, false, 0, out);
  EXPECT_EQ(out.pixel(0, 0), kColor1);
  TBlendBMP::RenderBlend(FilledImage(1, 1, kColor1), FilledImage(1, 1, kColor2), -7, false, 0, out);
  EXPECT_EQ(out.pixel(0, 0), kColor2);
}

TEST(BlendBMPTest, RenderBlendRefusesImagesOfDifferentSizes) {
  // Starts as a valid picture, so the null result shows that the refused call cleared it and did
  // not merely leave it alone.
  QImage out = FilledImage(1, 1, kColor1);
  TBlendBMP::RenderBlend(FilledImage(16, 16, kColor1), FilledImage(16, 15, kColor2), 50, false, 0, out);
  EXPECT_TRUE(out.isNull());
}

TEST(BlendBMPTest, Defaults) {
  TBlendBMP lamp;
  EXPECT_EQ(lamp.BlendRatio(), 50);
  EXPECT_EQ(lamp.size(), QSize(105, 105));
  EXPECT_FALSE(lamp.Transparent());
  EXPECT_EQ(lamp.TransparentColor(), kColorBlack);
  EXPECT_FALSE(lamp.AutoSize());
  EXPECT_FALSE(lamp.testAttribute(Qt::WA_NativeWindow));
}

// BMP1 is white on its left half, BMP2 white on its top half.
class TransparentLampTest : public testing::Test {
 protected:
  // The halves cross to make four quarters: both white at (2, 2), only BMP1 white at (2, 12), only
  // BMP2 white at (12, 2) and neither at (12, 12). With ratio 0 a drawn pixel shows plain BMP2, so
  // it is clear which ones were left out.
  void SetUp() override {
    QImage image1 = FilledImage(16, 16, kColor1);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) image1.setPixel(x, y, qRgb(255, 255, 255));
    }
    QImage image2 = FilledImage(16, 16, kColor2);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) image2.setPixel(x, y, qRgb(255, 255, 255));
    }
    lamp = new TBlendBMP(&window);
    lamp->move(5, 5);
    LoadBmp(lamp->BMP1(), image1);
    LoadBmp(lamp->BMP2(), image2);
    lamp->SetBlendRatio(0);
  }

  ColoredWindow window{kBackground, 120, 120};
  // Owned by the window as its parent, so the fixture must not delete it.
  TBlendBMP* lamp = nullptr;
};

// Loading alone sets the colour, although transparency is still off: pixel (0, 15) lies in BMP1's
// white left half.
TEST_F(TransparentLampTest, BMP1sTransparentColorComesFromItsBottomLeftPixel) {
  EXPECT_EQ(lamp->TransparentColor(), kColorWhite);
}

TEST_F(TransparentLampTest, LeavesOutWhereBMP1HasTheTransparentColor) {
  lamp->SetTransparent(true);
  lamp->SetTransparentColor(kColorWhite);
  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  // BMP1 white: undrawn, even where BMP2 is not white.
  EXPECT_EQ(window.PixelOf(shot, lamp, 2, 12), kBackground);
  EXPECT_EQ(window.PixelOf(shot, lamp, 2, 2), kBackground);
  // Only BMP2 white: drawn.
  EXPECT_EQ(window.PixelOf(shot, lamp, 12, 2), qRgb(255, 255, 255));
  EXPECT_EQ(window.PixelOf(shot, lamp, 12, 12), kColor2);
  // The attribute promises Qt that the widget paints all of its area. With pixels left out, the
  // window's background has to be painted beneath them.
  EXPECT_FALSE(lamp->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(TransparentLampTest, ColorWithTopByteNeverMatches) {
  lamp->SetTransparent(true);
  // The low three bytes are white, but the top byte counts in the comparison, so nothing matches
  // and all pixels are drawn. The colour must be set after SetTransparent, whose change would
  // replace it with BMP1's own white.
  lamp->SetTransparentColor(0x01FFFFFFu);
  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  EXPECT_EQ(window.PixelOf(shot, lamp, 2, 12), kColor2);
  EXPECT_EQ(window.PixelOf(shot, lamp, 2, 2), qRgb(255, 255, 255));
}

// White is already the transparent colour here, taken from BMP1, and must have no effect while
// transparency is off.
TEST_F(TransparentLampTest, DrawsEveryPixelWhenNotTransparent) {
  window.ShowAndWait();
  const QImage shot = window.Snapshot();
  EXPECT_EQ(window.PixelOf(shot, lamp, 2, 12), kColor2);
}

TEST(BlendBMPTest, UnchangedTransparentKeepsAChosenColor) {
  TBlendBMP lamp;
  LoadBmp(lamp.BMP1(), FilledImage(4, 4, qRgb(0, 0, 0)));
  lamp.SetTransparentColor(0x0000FFu);
  // Transparency is off by default, so this write changes nothing and must leave the chosen colour
  // alone.
  lamp.SetTransparent(false);
  EXPECT_EQ(lamp.TransparentColor(), 0x0000FFu);
  // A real change runs the picture handling, which takes BMP1's colour again.
  lamp.SetTransparent(true);
  EXPECT_EQ(lamp.TransparentColor(), kColorBlack);
}

TEST(BlendBMPTest, RatioWriteRepaints) {
  ColoredWindow window(kBackground, 120, 120);
  auto* lamp = new TBlendBMP(&window);
  window.ShowAndWait();
  PaintCounter paints(lamp);
  // Lets the paints caused by showing the window finish first, so they are not mistaken for the
  // one the ratio write asks for.
  SettlePaints(paints);
  lamp->SetBlendRatio(96);
  // Repaints arrive through the event loop, so the test keeps it running for up to a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.paints > 0; }, 1000));
}

TEST(BlendBMPTest, Only24BitBMP1SetsTheTransparentColor) {
  TBlendBMP lamp;
  QImage image = FilledImage(4, 4, qRgb(0, 0, 0));
  // The bottom-left pixel differs from the rest of the image, which shows that the colour comes
  // from there.
  image.setPixel(0, 3, qRgb(0x10, 0x20, 0x30));
  LoadBmp(lamp.BMP1(), image);
  // Colours are stored with blue in the high byte and red in the low one, so 0x10, 0x20, 0x30
  // reads as 0x302010.
  EXPECT_EQ(lamp.TransparentColor(), 0x302010u);
  lamp.SetTransparentColor(kColorWhite);
  // An 8-bit image would have given blue, 0xFF0000; the colour set before must stay.
  LoadBmp(lamp.BMP1(), Indexed8(FilledImage(4, 4, qRgb(0, 0, 255))));
  EXPECT_EQ(lamp.TransparentColor(), kColorWhite);
}

TEST(BlendBMPTest, AutoSizeTakesBMP1sSize) {
  TBlendBMP lamp;
  lamp.SetAutoSize(true);
  EXPECT_EQ(lamp.size(), QSize(105, 105));  // no BMP1 yet: the size stays
  LoadBmp(lamp.BMP1(), FilledImage(16, 16, kColor1));
  EXPECT_EQ(lamp.size(), QSize(16, 16));
}

TEST(BlendBMPTest, AutoSizeOffKeepsTheSize) {
  TBlendBMP lamp;
  LoadBmp(lamp.BMP1(), FilledImage(16, 16, kColor1));
  EXPECT_EQ(lamp.size(), QSize(105, 105));
  // Switching it on applies the size of a bitmap that is already loaded, without waiting for the
  // next load.
  lamp.SetAutoSize(true);
  EXPECT_EQ(lamp.size(), QSize(16, 16));
}

TEST(BlendBMPTest, IsOpaqueOnlyWhenTheBlendCoversIt) {
  ColoredWindow window(kBackground, 120, 120);
  auto* lamp = new TBlendBMP(&window);
  window.ShowAndWait();
  lamp->SetAutoSize(true);
  LoadBmp(lamp->BMP1(), FilledImage(16, 16, kColor1));
  EXPECT_FALSE(lamp->testAttribute(Qt::WA_OpaquePaintEvent));  // BMP2 still missing
  LoadBmp(lamp->BMP2(), FilledImage(16, 16, kColor2));
  EXPECT_TRUE(lamp->testAttribute(Qt::WA_OpaquePaintEvent));
  lamp->SetAutoSize(false);
  // The lamp is now 4 columns wider than the blend, and those columns show the background.
  lamp->resize(20, 16);
  EXPECT_FALSE(lamp->testAttribute(Qt::WA_OpaquePaintEvent));
  // Back to an exact fit, so that transparency alone can turn the attribute off.
  lamp->resize(16, 16);
  lamp->SetTransparent(true);
  EXPECT_FALSE(lamp->testAttribute(Qt::WA_OpaquePaintEvent));
}

// A null image means that the bitmap is not loaded at all.
struct UnsuitableCase {
  const char* name;
  QImage bmp1;
  QImage bmp2;
};

void PrintTo(const UnsuitableCase& c, std::ostream* out) { *out << c.name; }

class UnsuitablePicturesTest : public testing::TestWithParam<UnsuitableCase> {};

TEST_P(UnsuitablePicturesTest, ShowsTheTextInsteadOfTheBlend) {
  ColoredWindow window(kBackground, 300, 140);
  auto* lamp = new TBlendBMP(&window);
  lamp->resize(290, 105);
  QPalette colors = lamp->palette();
  // Fixes the text colour, so the ink stands out from the background whatever the platform's
  // palette.
  colors.setColor(QPalette::WindowText, Qt::black);
  lamp->setPalette(colors);
  if (!GetParam().bmp1.isNull()) LoadBmp(lamp->BMP1(), GetParam().bmp1);
  if (!GetParam().bmp2.isNull()) LoadBmp(lamp->BMP2(), GetParam().bmp2);
  // At ratio 100 a blend would be pure kColor1, so a single pixel of that colour proves that one
  // was drawn.
  lamp->SetBlendRatio(100);
  window.ShowAndWait();
  const QImage shot = window.Snapshot();

  int ink = 0;
  // Both start beyond the 290 x 105 lamp, so the first ink pixel replaces them, and a lamp without
  // ink fails the upper bounds below.
  int left = 1000;
  int top = 1000;
  for (int y = 0; y < lamp->height(); ++y) {
    for (int x = 0; x < lamp->width(); ++x) {
      const QRgb pixel = window.PixelOf(shot, lamp, x, y);
      ASSERT_NE(pixel, kColor1) << x << "," << y;
      if (pixel == kBackground) continue;
      ++ink;
      left = std::min(left, x);
      top = std::min(top, y);
    }
  }
  EXPECT_GT(ink, 50);
  // The text starts at (3, 3); its first glyph, "B", has a stem at the left.
  EXPECT_GE(left, 3);
  // The ranges leave room for the font's side bearing and for the space above its capitals.
  EXPECT_LE(left, 5);
  EXPECT_GE(top, 3);
  EXPECT_LE(top, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, UnsuitablePicturesTest,
    testing::Values(UnsuitableCase{"DifferentHeights", FilledImage(16, 16, kColor1), FilledImage(16, 15, kColor2)},
                    UnsuitableCase{"EightBitBMP1", Indexed8(FilledImage(16, 16, kColor1)), FilledImage(16, 16, kColor2)},
                    UnsuitableCase{"EightBitBMP2", FilledImage(16, 16, kColor1), Indexed8(FilledImage(16, 16, kColor2))},
                    UnsuitableCase{"NoBMP2", FilledImage(16, 16, kColor1), QImage()},
                    UnsuitableCase{"NoPictures", QImage(), QImage()}),
    [](const testing::TestParamInfo<UnsuitableCase>& info) { return std::string(info.param.name); });

TEST(BlendBMPTest, BlendsAgainOnceThePicturesSuit) {
  ColoredWindow window(kBackground, 120, 120);
  auto* lamp = new TBlendBMP(&window);
  LoadBmp(lamp->BMP1(), FilledImage(16, 16, kColor1));
  // One row too short, which is the only thing that keeps these two bitmaps from blending.
  LoadBmp(lamp->BMP2(), FilledImage(16, 15, kColor2));
  lamp->SetBlendRatio(100);
  window.ShowAndWait();
  EXPECT_NE(window.PixelOf(window.Snapshot(), lamp, 10, 10), kColor1);
  PictureHolder matching;
  LoadBmp(matching, FilledImage(16, 16, kColor2));
  lamp->SetBMP2(matching);
  // Replacing BMP2 alone is enough: no further call is needed before the blend shows.
  EXPECT_EQ(window.PixelOf(window.Snapshot(), lamp, 10, 10), kColor1);
}

TEST(BlendBMPTest, ClickNeedsPressAndReleaseOnTheLamp) {
  ColoredWindow window(kBackground, 200, 200);
  auto* lamp = new TBlendBMP(&window);
  lamp->move(10, 10);
  lamp->resize(40, 40);
  int clicks = 0;
  lamp->OnClick = [&](QObject* sender) {
    EXPECT_EQ(sender, lamp);
    ++clicks;
  };
  window.ShowAndWait();
  QTest::mouseClick(lamp, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(clicks, 1);
  QTest::mousePress(lamp, Qt::LeftButton, {}, QPoint(20, 20));
  // The lamp ends at (49, 49) in the window, so the button is released well outside it and the
  // count must stay at 1.
  QTest::mouseMove(&window, QPoint(150, 150));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 150));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
