// The picture object of the custom controls: one bitmap or none, with the
// bitmap's own transparent switch and transparent colour, and one change
// subscriber at a time.
//
// The bitmap keeps the pixel format it was loaded with (bits per pixel of the
// file), because the blend lamp only blends 24-bit pictures; the pixels
// themselves are held as 32-bit RGB for easy access.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "ControlColor.h"

class QByteArray;
class QPainter;

class PictureHolder {
 public:
  PictureHolder() = default;
  // The subscription belongs to one holder: pictures are copied with Assign.
  PictureHolder(const PictureHolder&) = delete;
  PictureHolder& operator=(const PictureHolder&) = delete;

  // Replaces the graphic by a copy of `other`'s (or clears it) and notifies;
  // the subscription stays.
  void Assign(const PictureHolder& other);

  // A BMP file keeps the bit depth of its header; other image files count as
  // 8-bit when indexed, 1-bit when monochrome, 32-bit with an alpha channel
  // and 24-bit otherwise. False, with the picture unchanged, when the data is
  // no image Qt can read.
  bool LoadFromFile(const QString& path);
  bool LoadFromData(const QByteArray& data);
  // Takes `image` as a bitmap of the given bit depth.
  void SetBitmap(const QImage& image, int bitsPerPixel);
  void Clear();

  bool HasGraphic() const { return hasGraphic_; }
  // 0 when there is no graphic.
  int Width() const { return hasGraphic_ ? pixels_.width() : 0; }
  int Height() const { return hasGraphic_ ? pixels_.height() : 0; }
  bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
  int BitsPerPixel() const { return hasGraphic_ ? bitsPerPixel_ : 0; }
  // The pixels as QImage::Format_RGB32; null without a graphic.
  const QImage& Pixels() const { return pixels_; }

  // The graphic's transparent switch; false and ignored without a graphic.
  bool GraphicTransparent() const { return hasGraphic_ && transparent_; }
  void SetGraphicTransparent(bool transparent);

  // The colour left out when the switch is on: the one set for the bitmap,
  // else white for a monochrome bitmap, else the bottom-left pixel.
  ControlColor TransparentColor() const;
  void SetTransparentColor(ControlColor color);

  // Draws the graphic with its top-left corner at (x, y), leaving out the
  // transparent colour when the switch is on.
  void Draw(QPainter& painter, int x, int y) const;

  // One subscriber at a time; a new subscription replaces the previous one.
  // `subscriber` identifies it so that it can leave without removing
  // whoever subscribed after it.
  void Subscribe(const void* subscriber, std::function<void()> handler);
  void Unsubscribe(const void* subscriber);
  bool IsSubscribed(const void* subscriber) const { return subscriber_ == subscriber && changeHandler_; }

  // Raises the change notification, if anyone subscribed.
  void Changed() const;

 private:
  void GraphicChanged();

  bool hasGraphic_ = false;
  QImage pixels_;
  int bitsPerPixel_ = 0;
  bool transparent_ = false;
  std::optional<ControlColor> ownTransparentColor_;
  // What Draw paints, rebuilt when the graphic or its transparency changes.
  mutable QImage drawable_;
  mutable bool drawableValid_ = false;
  const void* subscriber_ = nullptr;
  std::function<void()> changeHandler_;
};
