/*
 * Builds the setup form and carries out the installation. The constructor places the controls at
 * fixed pixel positions, FmCreate fills in what depends on the machine, and OKBtnClick copies the
 * program, writes the records and then adds the chosen desktop entries. The names for those
 * entries stay empty until the derived form calls SetShellNames, which therefore has to come
 * before a click.
 */
#include "uInstall.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <system_error>
#include <utility>

#include "Installation.h"
#include "Registry.h"
#include "Settings.h"
#include "ShellIntegration.h"

namespace {

constexpr int kClientWidth = 442;
constexpr int kClientHeight = 280;
constexpr int kPanelWidth = 425;
constexpr int kPanelHeight = 157;
constexpr int kFontPixels = 12;

// The parent passed to the widget's constructor owns it, so the form's plain pointers need no
// delete and stay valid as long as the form does.
template <typename Widget>
Widget* Place(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QFont PixelFont(const QString& family) {
  QFont font(family);
  font.setPixelSize(kFontPixels);
  return font;
}

// The system's text for `error`; a failure without a cause is reported as
// an I/O error rather than as "Success".
QString SystemErrorText(int error) {
  return QString::fromStdString(std::generic_category().message(error != 0 ? error : EIO));
}

}  // namespace

TmInstall::TmInstall(QString programPath, QWidget* parent) : QDialog(parent), programPath_(std::move(programPath)) {
  setObjectName(QStringLiteral("fInstall"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック")));

  // Centres the panel with integer division: (442 - 425) / 2 = 8 pixels from the left and (280 -
  // 157) / 2 = 61 from the top.
  Panel1 = Place<QFrame>(this, "Panel1", (kClientWidth - kPanelWidth) / 2, (kClientHeight - kPanelHeight) / 2,
                         kPanelWidth, kPanelHeight);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFont(PixelFont(QStringLiteral("Arial")));
  const int labelWidth = kPanelWidth - 16;
  Label1 = Place<QLabel>(Panel1, "Label1", 8, 8, labelWidth, 16);
  LPathName = Place<QLabel>(Panel1, "LPathName", 8, 24, labelWidth, 16);
  // 272 pixels: a check box starting at x = 16 ends at 288, 8 pixels short of the button at 296.
  // CheckBox3 shares its rows with the button, so a wider box would run into it.
  const int checkBoxWidth = 296 - 16 - 8;
  CheckBox1 = Place<QCheckBox>(Panel1, "CheckBox1", 16, 48, checkBoxWidth, 17);
  CheckBox2 = Place<QCheckBox>(Panel1, "CheckBox2", 16, 72, checkBoxWidth, 17);
  CheckBox3 = Place<QCheckBox>(Panel1, "CheckBox3", 16, 96, checkBoxWidth, 17);
  OKBtn = Place<QPushButton>(Panel1, "OKBtn", 296, 88, 75, 25);
  CheckBox1->setChecked(true);
  CheckBox3->setChecked(true);
  OKBtn->setDefault(true);
}

void TmInstall::FmCreate() {
  CheckBox2->setChecked(!ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.wav"), QString()).isEmpty());
  const QString target = InstallationTarget();
  LPathName->setText(target);
  // A long path does not fit the label; the tip shows it whole.
  LPathName->setToolTip(target);
}

void TmInstall::OKBtnClick() {
  const QString target = InstallationTarget();
  if (!CopyProgramFile(programPath_, target)) {
    // errno is read straight after the failed copy, before another call can overwrite it.
    ShowMessage(SystemErrorText(errno));
    return;
  }
  WriteRegValue(QString::fromLatin1(DeleteSetupRecordName),
                CheckBox3->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  WriteRegValue(QString::fromLatin1(InstallerRecordName), programPath_);
  WriteRegValue(QString::fromLatin1(PathRecordName), target);
  // Both entries start the installed copy in target, not programPath_, because the setup file may
  // be deleted later.
  if (CheckBox1->isChecked()) CreateStartMenuShortcut(shortcutFolder_, GetProgramFileName(), target, {});
  if (CheckBox2->isChecked()) RegisterShellVerb(QStringLiteral(".wav"), target, verbName_);
  // Reached only after a successful copy; closing the dialog any other way leaves the flag as it
  // was.
  SetupCompleted = true;
  accept();
}

void TmInstall::SetShellNames(const QString& shortcutFolder, const QString& verbName) {
  shortcutFolder_ = shortcutFolder;
  verbName_ = verbName;
}

void TmInstall::ShowMessage(const QString& text) { QMessageBox::critical(this, windowTitle(), text); }
