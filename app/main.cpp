// The program's entry: one instance per user. A second start hands its
// file to the running one and ends; the first installs itself when it runs
// from anywhere but its installed place, then shows the window until the
// user, the session or a signal closes it.
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSessionManager>
#include <cstdio>
#include <string>

#include "FirstPaintProbe.h"
#include "Installation.h"
#include "InstanceLock.h"
#include "OpenChannel.h"
#include "ProcessFlags.h"
#include "SessionEndSignals.h"
#include "Settings.h"
#include "SkinPictures.h"
#include "Translations.h"
#include "rvfConst.h"
#include "rvfDlg.h"
#include "rvfInstall.h"
#include "rvfMain.h"

namespace {

// Ends the session the way the user would: whatever dialog is open is
// cancelled, then the main window closes, which saves the menu states.
// Before the main window exists (the setup dialog), every window closes.
void CloseForSessionEnd(QWidget* mainWindow) {
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (!modal->close()) break;
  }
  if (mainWindow) {
    mainWindow->close();
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) window->close();
}

}  // namespace

int main(int argc, char** argv) {
  InstanceLock lock(InstanceLockName);
  const std::string argument = AbsoluteArgument(argc > 1 ? argv[1] : "");
  if (lock.HeldByAnotherInstance()) {
    // No window, no settings: the running instance opens the file.
    if (!argument.empty()) SendDdeOpen(DdeServiceName, DdeTopicName, argument);
    return 0;
  }

  SetProgramFileName(QString::fromUtf8(ProgramFileName));
  SetRegistryKeyPath(QString::fromUtf8(SettingsKeyName));
  QApplication application(argc, argv);
  QApplication::setWindowIcon(ProgramIcon());
  InstallTranslation(QLocale::system().uiLanguages());
  QWidget* mainWindow = nullptr;
  SessionEndSignals sessionEnd([&mainWindow](int) { CloseForSessionEnd(mainWindow); });
  InstallRunInstallerHook();
  if (!CheckInstallation([&lock] { lock.Release(); })) {
    FlushSettings();
    return 0;
  }

  // Only now: the window system adds the display name to every window
  // title that does not end with it, the setup dialog's among them.
  QApplication::setApplicationDisplayName(QString::fromUtf8(ProductName));
  StartupArgument = QFile::decodeName(QByteArray::fromStdString(argument));
  TFruvowf window;
  mainWindow = &window;
  TDialog1 aboutBox(&window);
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { CloseForSessionEnd(&window); });
  InstallFirstPaintProbe(window);
  window.show();
  QApplication::exec();
  mainWindow = nullptr;
  if (!FlushSettings()) {
    std::fprintf(stderr, "ruvowf: the settings were not saved: %s\n", SettingsFlushError().toLocal8Bit().constData());
  }
  return 0;
}
