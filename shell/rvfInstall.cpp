/*
 * Gives the setup form its title, texts and shell names, and supplies the function that shows it
 * modally. The constructor sets the shell names before it calls FormCreate, so they are in place
 * before SETUP can be clicked.
 */
#include "rvfInstall.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "Installation.h"
#include "rvfConst.h"

TfInstall::TfInstall(QString programPath, QWidget* parent) : TmInstall(std::move(programPath), parent) {
  setWindowTitle(QStringLiteral("Ruvo for Wave File Setup"));
  Label1->setText(tr("インストール先"));
  CheckBox1->setText(tr("スタートメニューへショートカットを追加"));
  CheckBox2->setText(tr("マウスの右クリックに追加"));
  CheckBox3->setText(tr("インストール完了後Setupファイルを削除"));
  OKBtn->setText(QStringLiteral("SETUP"));
  SetShellNames(QString::fromLatin1(StartMenuFolderName), QString::fromLatin1(ShellVerbName));
  FormCreate();
}

void TfInstall::FormCreate() {
  FmCreate();
  // The constructor already makes this connection; calling FormCreate again would add a second one
  // and run OKBtnClick twice for each click.
  connect(OKBtn, &QPushButton::clicked, this, &TfInstall::OKBtnClick);
}

void InstallRunInstallerHook() {
  RunInstaller = [](const QString& programPath) {
    TfInstall dialog(programPath);
    dialog.exec();
  };
}
