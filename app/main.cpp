// The program's entry: one window, its about box and the event loop.
#include <QApplication>
#include <QFile>

#include "FilterCoefficients.h"
#include "FirstPaintProbe.h"
#include "ProcessFlags.h"
#include "Settings.h"
#include "SkinPictures.h"
#include "rvfConst.h"
#include "rvfDlg.h"
#include "rvfMain.h"

int main(int argc, char** argv) {
  SoftStart = false;
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Ruvo for Wave File"));
  QApplication::setWindowIcon(ProgramIcon());
  if (argc > 1) StartupArgument = QFile::decodeName(argv[1]);
  SetProgramFileName(QString::fromUtf8(ProgramFileName));
  SetRegistryKeyPath(QString::fromUtf8(SettingsKeyName));
  TFruvowf window;
  TDialog1 aboutBox(&window);
  InstallFirstPaintProbe(window);
  window.show();
  const int status = application.exec();
  FlushSettings();
  return status;
}
