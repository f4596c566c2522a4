// The product's setup dialog: the texts of the form in uInstall.h and the
// hook that lets start-up show it.
#pragma once

#include "uInstall.h"

class TfInstall : public TmInstall {
 public:
  explicit TfInstall(QString programPath = RunningProgramPath(), QWidget* parent = nullptr);

  // The form's creation: the initial state, then SETUP bound to OKBtn.
  void FormCreate();
};

// Makes RunInstaller (Installation.h) show a TfInstall until it closes.
// Start-up calls it once, before CheckInstallation.
void InstallRunInstallerHook();
