// The setup dialog's form: its controls, their places, and what SETUP
// does. The product's texts come from the derived form (rvfInstall.h).
#pragma once

#include <QDialog>
#include <QString>

#include "RunningProgram.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class TmInstall : public QDialog {
 public:
  // `programPath` is the program file that SETUP copies: the running one.
  explicit TmInstall(QString programPath = RunningProgramPath(), QWidget* parent = nullptr);

  // Sets the initial state the system decides: CheckBox2 is checked when
  // the system knows a file type for ".wav"; LPathName shows the target.
  void FmCreate();
  // SETUP: copies the program to the installation target, records the
  // setup file, the target and the delete-setup choice, adds the menu entry
  // (CheckBox1) and the "open with" entry for WAV files (CheckBox2), sets
  // SetupCompleted and closes the dialog. A failed copy shows the system's
  // text for the error and changes nothing else; the dialog stays open.
  void OKBtnClick();

  QFrame* Panel1;
  QLabel* Label1;
  QLabel* LPathName;
  QCheckBox* CheckBox1;  // add to the applications menu
  QCheckBox* CheckBox2;  // add to the "open with" choices of WAV files
  QCheckBox* CheckBox3;  // delete the setup file after installation
  QPushButton* OKBtn;

 protected:
  // The menu folder of the shortcut and the name of the "open with" entry.
  void SetShellNames(const QString& shortcutFolder, const QString& verbName);
  // Shows `text` in a message box. Tests replace it.
  virtual void ShowMessage(const QString& text);

 private:
  QString programPath_;
  QString shortcutFolder_;
  QString verbName_;
};
