/*
 * Holds a bitmap as 32-bit pixels next to the bit depth it came with, and paints it with one
 * colour left out on request. Loading ends in SetBitmap, and each real change of the graphic
 * passes through GraphicChanged, which drops the cached drawable and then calls the subscriber.
 * Draw rebuilds that cache on its next call, so the per-pixel colour test runs once per change and
 * not once per paint.
 */
#include "PictureHolder.h"

#include <QByteArray>
#include <QFile>
#include <QPainter>

#include <utility>

namespace {

std::uint32_t ReadLittleEndian(const QByteArray& data, int offset, int bytes) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so bytes 18 00 (hex) give 0x18 = 24. The cast to uint8_t
  // keeps a byte of 0x80 or more from being sign-extended over the bits already gathered.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(data[offset + i]);
  return value;
}

// The bit count of a BMP file's header; 0 when the data is no BMP file.
int BmpBitsPerPixel(const QByteArray& data) {
  // 30 bytes reach just past the furthest field read below, two bytes at offset 28.
  if (data.size() < 30 || data[0] != 'B' || data[1] != 'M') return 0;
  const std::uint32_t headerSize = ReadLittleEndian(data, 14, 4);
  // The old 12-byte core header has 16-bit dimensions, so its bit count sits
  // earlier than in every later header.
  if (headerSize == 12) return static_cast<int>(ReadLittleEndian(data, 24, 2));
  return static_cast<int>(ReadLittleEndian(data, 28, 2));
}

int BitsPerPixelOf(const QImage& image) {
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) return 1;
  if (image.format() == QImage::Format_Indexed8) return 8;
  return image.hasAlphaChannel() ? 32 : 24;
}

}  // namespace

void PictureHolder::Assign(const PictureHolder& other) {
  // Assigning a holder to itself changes nothing, so it does not notify either.
  if (&other == this) return;
  hasGraphic_ = other.hasGraphic_;
  pixels_ = other.pixels_;
  bitsPerPixel_ = other.bitsPerPixel_;
  transparent_ = other.transparent_;
  ownTransparentColor_ = other.ownTransparentColor_;
  GraphicChanged();
}

bool PictureHolder::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return LoadFromData(file.readAll());
}

bool PictureHolder::LoadFromData(const QByteArray& data) {
  QImage image;
  if (!image.loadFromData(data)) return false;
  const int bmpBits = BmpBitsPerPixel(data);
  // The header's depth comes first, because a 32-bit BMP decoded to an image without alpha would
  // otherwise count as 24 bits. A header that states 0 bits falls back to the decoded format.
  SetBitmap(image, bmpBits > 0 ? bmpBits : BitsPerPixelOf(image));
  return true;
}

void PictureHolder::SetBitmap(const QImage& image, int bitsPerPixel) {
  hasGraphic_ = true;
  pixels_ = image.convertToFormat(QImage::Format_RGB32);
  bitsPerPixel_ = bitsPerPixel;
  // A new bitmap starts without a colour of its own and with the switch off.
  transparent_ = false;
  ownTransparentColor_.reset();
  GraphicChanged();
}

void PictureHolder::Clear() {
  hasGraphic_ = false;
  pixels_ = QImage();
  bitsPerPixel_ = 0;
  transparent_ = false;
  ownTransparentColor_.reset();
  GraphicChanged();
}

void PictureHolder::SetGraphicTransparent(bool transparent) {
  if (!hasGraphic_ || transparent == transparent_) return;
  transparent_ = transparent;
  GraphicChanged();
}

// The monochrome case precedes the empty check, and the empty check keeps pixel() from being asked
// for row -1.
ControlColor PictureHolder::TransparentColor() const {
  if (ownTransparentColor_) return *ownTransparentColor_;
  if (bitsPerPixel_ == 1) return kColorWhite;
  if (IsEmpty()) return kColorBlack;
  return ColorFromQRgb(pixels_.pixel(0, pixels_.height() - 1));
}

void PictureHolder::SetTransparentColor(ControlColor color) {
  if (!hasGraphic_) return;
  ownTransparentColor_ = color;
  GraphicChanged();
}

void PictureHolder::Draw(QPainter& painter, int x, int y) const {
  if (IsEmpty()) return;
  if (!drawableValid_) {
    if (transparent_) {
      drawable_ = pixels_.convertToFormat(QImage::Format_ARGB32);
      const ControlColor leftOut = TransparentColor();
      for (int row = 0; row < drawable_.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(drawable_.scanLine(row));
        for (int column = 0; column < drawable_.width(); ++column) {
          // Zero is alpha 0, so drawImage leaves what is beneath visible.
          if (ColorFromQRgb(line[column]) == leftOut) line[column] = 0;
        }
      }
    } else {
      drawable_ = pixels_;
    }
    drawableValid_ = true;
  }
  painter.drawImage(QPoint(x, y), drawable_);
}

void PictureHolder::Subscribe(const void* subscriber, std::function<void()> handler) {
  subscriber_ = subscriber;
  changeHandler_ = std::move(handler);
}

void PictureHolder::Unsubscribe(const void* subscriber) {
  // A subscriber that has already been replaced must not remove its successor's handler.
  if (subscriber_ != subscriber) return;
  subscriber_ = nullptr;
  changeHandler_ = nullptr;
}

void PictureHolder::Changed() const {
  if (!changeHandler_) return;
  // The handler may subscribe someone else while it runs.
  const std::function<void()> handler = changeHandler_;
  handler();
}

void PictureHolder::GraphicChanged() {
  // The cache is dropped before the notification, so a handler that draws at once gets the new
  // graphic.
  drawableValid_ = false;
  drawable_ = QImage();
  Changed();
}
