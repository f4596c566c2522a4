/*
 * Loads BMP bytes built in memory into PictureHolder and reads back its size, bit depth,
 * transparency and change notifications. The helpers from TestSupport make an image, write it as a
 * BMP and load it through LoadFromData. The transparency tests pick the corner pixels with care,
 * because the bottom-left one decides which colour Draw leaves out. The subscription tests count
 * callbacks in local counters.
 */
#include "PictureHolder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(PictureHolderTest, KeepsTheBitDepthOfTheBmpFile) {
  const QImage image = FilledImage(4, 3, qRgb(10, 20, 30));
  const QByteArray rgb = BmpBytes(image);
  const QByteArray indexed = BmpBytes(Indexed8(image));
  // Guards the fixtures: had the BMP writer stored another depth, the checks on the holder below
  // would prove nothing.
  ASSERT_EQ(BmpHeaderBits(rgb), 24);
  ASSERT_EQ(BmpHeaderBits(indexed), 8);

  PictureHolder picture;
  ASSERT_TRUE(picture.LoadFromData(rgb));
  EXPECT_EQ(picture.BitsPerPixel(), 24);
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(picture.Height(), 3);
  // A second load replaces the first picture, its depth included.
  ASSERT_TRUE(picture.LoadFromData(indexed));
  EXPECT_EQ(picture.BitsPerPixel(), 8);
}

TEST(PictureHolderTest, EmptyPictureHasNoSize) {
  PictureHolder picture;
  EXPECT_FALSE(picture.HasGraphic());
  EXPECT_EQ(picture.Width(), 0);
  EXPECT_EQ(picture.Height(), 0);
  EXPECT_TRUE(picture.IsEmpty());
  LoadBmp(picture, FilledImage(2, 2, qRgb(1, 2, 3)));
  picture.Clear();
  EXPECT_FALSE(picture.HasGraphic());
  EXPECT_EQ(picture.Width(), 0);
}

TEST(PictureHolderTest, UnreadableDataLeavesThePictureAlone) {
  PictureHolder picture;
  LoadBmp(picture, FilledImage(5, 6, qRgb(1, 2, 3)));
  int changes = 0;
  picture.Subscribe(this, [&] { ++changes; });
  // The data begins with "BM" as a bitmap does, so a check of the first two bytes alone would not
  // turn it away.
  EXPECT_FALSE(picture.LoadFromData(QByteArray("BM not really a bitmap")));
  EXPECT_EQ(picture.Width(), 5);
  EXPECT_EQ(changes, 0);
}

TEST(PictureHolderTest, TransparentColorIsTheBottomLeftPixelUnlessSet) {
  QImage image = FilledImage(3, 3, qRgb(200, 200, 200));
  // Row 2 is the last of three, so this is the bottom-left pixel. Its three different bytes would
  // show a swapped channel order.
  image.setPixel(0, 2, qRgb(0x11, 0x22, 0x33));
  PictureHolder picture;
  LoadBmp(picture, image);
  EXPECT_EQ(picture.TransparentColor(), 0x332211u);  // red in the low byte
  picture.SetTransparentColor(0x0000FFu);
  EXPECT_EQ(picture.TransparentColor(), 0x0000FFu);
}

TEST(PictureHolderTest, MonochromeBitmapLeavesOutWhite) {
  PictureHolder picture;
  // The picture is black throughout, so white cannot have come from the bottom-left pixel.
  picture.SetBitmap(FilledImage(2, 2, qRgb(0, 0, 0)), 1);
  EXPECT_EQ(picture.TransparentColor(), kColorWhite);
}

TEST(PictureHolderTest, TransparentSwitchNeedsAGraphic) {
  PictureHolder picture;
  picture.SetGraphicTransparent(true);
  EXPECT_FALSE(picture.GraphicTransparent());
  LoadBmp(picture, FilledImage(2, 2, qRgb(0, 0, 0)));
  // Set again after loading, so the test does not depend on whether the earlier call was
  // remembered.
  picture.SetGraphicTransparent(true);
  EXPECT_TRUE(picture.GraphicTransparent());
}

TEST(PictureHolderTest, DrawLeavesOutTheTransparentColorOnlyWhenSwitchedOn) {
  QImage image = FilledImage(2, 1, qRgb(255, 255, 255));
  // The bottom-left pixel stays white and makes white the transparent colour; this other pixel has
  // to be drawn with the switch on.
  image.setPixel(1, 0, qRgb(9, 8, 7));
  PictureHolder picture;
  LoadBmp(picture, image);
  const auto draw = [&] {
    // A fresh blue canvas for every call, so a pixel that comes back blue was left out by Draw.
    QImage canvas = FilledImage(2, 1, qRgb(0, 0, 255));
    QPainter painter(&canvas);
    picture.Draw(painter, 0, 0);
    return canvas;
  };
  EXPECT_EQ(draw().pixel(0, 0), qRgb(255, 255, 255));
  picture.SetGraphicTransparent(true);
  const QImage drawn = draw();
  EXPECT_EQ(drawn.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(drawn.pixel(1, 0), qRgb(9, 8, 7));
}

TEST(PictureHolderTest, OneSubscriberAtATime) {
  PictureHolder picture;
  int first = 0;
  int second = 0;
  // The addresses identify the subscribers, so the two need to be separate objects.
  const int firstId = 1;
  const int secondId = 2;
  picture.Subscribe(&firstId, [&] { ++first; });
  picture.Subscribe(&secondId, [&] { ++second; });
  LoadBmp(picture, FilledImage(1, 1, qRgb(0, 0, 0)));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Leaving does not remove someone who subscribed later.
  picture.Unsubscribe(&firstId);
  picture.Changed();
  EXPECT_EQ(second, 2);
  picture.Unsubscribe(&secondId);
  picture.Changed();
  EXPECT_EQ(second, 2);
}

TEST(PictureHolderTest, AssignCopiesTheGraphicAndKeepsTheSubscriber) {
  PictureHolder source;
  LoadBmp(source, FilledImage(7, 5, qRgb(1, 2, 3)));
  source.SetGraphicTransparent(true);
  PictureHolder target;
  int changes = 0;
  target.Subscribe(this, [&] { ++changes; });
  target.Assign(source);
  // Assign takes over both the graphic and the transparent switch, yet the subscriber hears of it
  // once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target.Width(), 7);
  EXPECT_EQ(target.BitsPerPixel(), 24);
  EXPECT_TRUE(target.GraphicTransparent());
  EXPECT_FALSE(source.IsSubscribed(this));
  EXPECT_TRUE(target.IsSubscribed(this));
}

}  // namespace
