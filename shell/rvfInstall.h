// The product's setup dialog: the texts of the form in uInstall.h and the
// hook that lets start-up show it.
#pragma once

#include <QCoreApplication>

#include "uInstall.h"

class TfInstall : public TmInstall {
  // Its texts are translated like the main window's, under this name.
  Q_DECLARE_TR_FUNCTIONS(TfInstall)

 public:
  explicit TfInstall(QString programPath = RunningProgramPath(), QWidget* parent = nullptr);

  // The form's creation: the initial state, then SETUP bound to OKBtn.
  void FormCreate();
};

// Makes RunInstaller (Installation.h) show a TfInstall until it closes.
// Start-up calls it once, before CheckInstallation.
void InstallRunInstallerHook();
