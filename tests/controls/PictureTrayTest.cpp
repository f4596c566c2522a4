/*
 * Checks how TPictureTray keeps a transparent flag of its own and hands it to the graphic in its
 * picture. A graphic loaded straight into the picture gets the flag at Loaded, while SetPicture
 * applies it at once.
 */
#include <gtest/gtest.h>

#include "PictureTray.h"
#include "TestSupport.h"

namespace {

TEST(PictureTrayTest, TransparentReadsTheGraphicsSwitch) {
  TPictureTray tray;
  tray.SetTransparent(true);
  // No graphic yet: the flag is kept but reads false.
  EXPECT_FALSE(tray.Transparent());
  LoadBmp(tray.Picture(), FilledImage(25, 14, qRgb(255, 255, 255)));
  EXPECT_FALSE(tray.Transparent());
  tray.Loaded();
  EXPECT_TRUE(tray.Transparent());
}

TEST(PictureTrayTest, PictureWriteAppliesTheStoredFlag) {
  TPictureTray tray;
  tray.SetTransparent(true);
  PictureHolder picture;
  LoadBmp(picture, FilledImage(3, 3, qRgb(0, 0, 0)));
  tray.SetPicture(picture);
  EXPECT_EQ(tray.Picture().Width(), 3);
  EXPECT_TRUE(tray.Transparent());
  // The tray switched its own copy, not the picture it was given.
  EXPECT_FALSE(picture.GraphicTransparent());
}

TEST(PictureTrayTest, AnchorWritesNotifyThePicturesSubscriber) {
  TPictureTray tray;
  EXPECT_EQ(tray.x(), 0);
  EXPECT_EQ(tray.y(), 0);
  tray.SetX(5);  // nobody subscribed yet
  int changes = 0;
  tray.Picture().Subscribe(this, [&] { ++changes; });
  tray.SetX(12);
  tray.SetY(-40);  // outside the picture is allowed
  // The write of 5 came before the subscription, so just the two later ones count.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(tray.x(), 12);
  EXPECT_EQ(tray.y(), -40);
}

}  // namespace
