// The main window's menu commands that are not playback or conversion:
// the output channels, Reset Setting, the filter switch and mode, the
// right-click verb, help, the home page and the about box.
#include <QAction>
#include <QFileInfo>
#include <QUrl>

#include "Installation.h"
#include "MyHSlide.h"
#include "Registry.h"
#include "RegistryValueError.h"
#include "RunningProgram.h"
#include "Settings.h"
#include "ShellIntegration.h"
#include "TextUtilities.h"
#include "rvfConst.h"
#include "uMZimba.h"

namespace {

// Whether the right-click verb is registered; a damaged record reads as
// not registered.
bool ShellVerbRegistered() {
  try {
    return !ReadRegValue(QStringLiteral("Reg_MACHINE")).isEmpty();
  } catch (const RegistryValueError&) {
    return false;
  }
}

}  // namespace

void TFZimba::Stereo2Click(QAction* Sender) {
  Sender->setChecked(true);
  WriteIntSetting(QStringLiteral("@Stereo2"), view_.Stereo2->isChecked() ? 1 : 0);
  WriteIntSetting(QStringLiteral("@mono1"), view_.mono1->isChecked() ? 1 : 0);
}

void TFZimba::N9Click() {
  for (TMyVSlide* slider : {view_.TrackBar1, view_.TrackBar2, view_.TrackBar3}) {
    slider->SetPosition((slider->Min() + slider->Max()) / 2);
  }
  Control.FilterOff = false;
  Control.ApplySliders();
}

void TFZimba::BlendBMP2Click() {
  Control.FilterOff = !Control.FilterOff;
  Control.ApplySliders();
  view_.TesviaSwitch1->setChecked(!Control.FilterOff);
}

void TFZimba::RadioSelect(QAction* Sender) { Sender->setChecked(true); }

void TFZimba::Setting1Click() { view_.MouseRightButton1->setChecked(ShellVerbRegistered()); }

void TFZimba::MouseRightButton1Click() {
  if (PackageManaged) {
    Services().ShowMessage(this, QString(),
                           tr("The system package installed Ruvo for Wave File and handles its installation: "
                              "the package offers it for every sound file type, and the package manager "
                              "installs, updates and removes it."));
    view_.MouseRightButton1->setChecked(ShellVerbRegistered());
    return;
  }
  if (ShellVerbRegistered()) {
    UnregisterShellVerb();
  } else {
    RegisterShellVerb(QStringLiteral(".wav"), RunningProgramPath(), QString::fromUtf8(ShellVerbName));
  }
  // The mark follows the record, also when the change failed.
  view_.MouseRightButton1->setChecked(ShellVerbRegistered());
}

void TFZimba::ZimbaSoundforWave1Click() {
  const QString name = ReadSetting(QStringLiteral("HELPFILE"));
  const QFileInfo helpFile(ProgramFolder() + name);
  if (!name.isEmpty() && helpFile.exists() && !helpFile.isDir()) {
    Services().OpenUrl(QUrl::fromLocalFile(helpFile.absoluteFilePath()));
    return;
  }
  OpenAddress(QStringLiteral("HELPWEB"));
}

void TFZimba::N10Click() { OpenAddress(QStringLiteral("InfAdr")); }

void TFZimba::OpenAddress(const QString& setting) {
  const std::string address = PercentEncode(ReadSetting(setting).toUtf8().toStdString());
  if (address.empty()) return;
  // The settings name web pages; anything else (a local program, another
  // scheme's handler) is not opened on their word.
  const QUrl url(QString::fromUtf8(address.c_str()), QUrl::TolerantMode);
  if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) return;
  Services().OpenUrl(url);
}

void TFZimba::ZimbaSoundforWave2Click() {
  if (ShowAboutBox) ShowAboutBox();
}
