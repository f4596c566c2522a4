// The about box: the product picture, the program's version and an OK
// button, in a window without a frame. Created once, hidden, and shown
// modally by the main window's About command.
#pragma once

#include <QCoreApplication>
#include <QDialog>

class QLabel;
class QPushButton;
class TFZimba;

class TDialog1 : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(TDialog1)

 public:
  // Registers itself with `mainWindow` as the box its About command shows.
  explicit TDialog1(TFZimba* mainWindow);

  QLabel* Image1;
  QLabel* Label3;
  QPushButton* Button1;

  // " Ver." and the version of the build; empty when the build has none.
  static QString ReadFileVersionText();

 private:
  void FormCreate(TFZimba* mainWindow);
};
