/*
 * Loads the skin's pictures from the program's built-in resources, either returned as images or
 * put straight into a control the caller owns. The lamp and the switch differ only in their pair
 * of files, so both go through LoadPair, lit picture first.
 */
#include "SkinPictures.h"

#include <QImageReader>

#include "PictureTray.h"

namespace {

// A failed read gives a null image, passed on as it is.
QImage ReadImage(const QString& path) {
  QImageReader reader(path);
  return reader.read();
}

void LoadPair(TBlendBMP& lamp, const QString& lit, const QString& dark) {
  lamp.SetAutoSize(true);
  lamp.BMP1().LoadFromFile(lit);
  lamp.BMP2().LoadFromFile(dark);
  lamp.SetTransparentColor(kColorWhite);
  lamp.SetTransparent(true);
}

}  // namespace

QImage SkinBackground() { return ReadImage(QStringLiteral(":/skin/background.jpg")); }

void LoadLampPictures(TBlendBMP& lamp) {
  LoadPair(lamp, QStringLiteral(":/skin/overflow_on.bmp"), QStringLiteral(":/skin/overflow_off.bmp"));
}

void LoadSwitchPictures(TBlendBMP& lamp) {
  LoadPair(lamp, QStringLiteral(":/skin/switch_on.bmp"), QStringLiteral(":/skin/switch_off.bmp"));
}

void LoadKnobPicture(TPictureTray& tray) {
  tray.Picture().LoadFromFile(QStringLiteral(":/skin/knob.bmp"));
  tray.SetTransparent(true);
}

QImage AboutPicture() { return ReadImage(QStringLiteral(":/skin/about.png")); }

QIcon ProgramIcon() { return QIcon(QStringLiteral(":/skin/icon.png")); }
