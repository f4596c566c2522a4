/*
 * Builds a small frameless dialog at fixed pixel positions, then hands the main window a callback
 * that runs it modally. Building it shows nothing; the callback refers to this object, so the box
 * must live as long as the main window may call it.
 */
#include "rvfDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "SkinPictures.h"
#include "uMZimba.h"

TDialog1::TDialog1(TFZimba* mainWindow) : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Dialog1"));
  setWindowTitle(tr("About Ruvo for Wave File"));
  setFixedSize(300, 200);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QPixmap::fromImage(AboutPicture()));
  Image1->setGeometry(1, 0, 297, 249);
  Label3 = new QLabel(QStringLiteral("Ver 1.0.0"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  QFont versionFont(QStringLiteral("Arial"));
  versionFont.setPixelSize(11);
  Label3->setFont(versionFont);
  // Light on the picture's dark metal.
  QPalette versionPalette = Label3->palette();
  versionPalette.setColor(QPalette::WindowText, QColor(0xDE, 0xE2, 0xE6));
  Label3->setPalette(versionPalette);
  Label3->setGeometry(120, 122, 170, 16);
  Button1 = new QPushButton(tr("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(123, 146, 46, 23);
  Button1->setDefault(true);
  // The dialog closes on Escape by itself; OK is also its cancel button.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  // Centred by subtracting the box's own middle: on a 1920 by 1080 screen at the origin, (959,
  // 539) less (149, 99) puts the corner at (810, 440).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
  FormCreate(mainWindow);
}

void TDialog1::FormCreate(TFZimba* mainWindow) {
  // Replaces the text the constructor set, with nothing at all when the build defines no version.
  Label3->setText(ReadFileVersionText());
  if (mainWindow) mainWindow->ShowAboutBox = [this] { exec(); };
}

QString TDialog1::ReadFileVersionText() {
#ifdef RUVOWF_VERSION
  const QString version = QStringLiteral(RUVOWF_VERSION);
  if (!version.isEmpty()) return QStringLiteral(" Ver.") + version;
#endif
  return QString();
}
