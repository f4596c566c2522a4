// What the window asks of the user and of the desktop: file dialogs,
// message boxes, the beep and opening a file or an address with the
// desktop's default program. The window reaches them through one object, so
// tests can answer in place of a user and record what would have opened.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

class QWidget;

class UserServices {
  Q_DECLARE_TR_FUNCTIONS(UserServices)

 public:
  virtual ~UserServices() = default;

  // The chosen file, or nothing when the user cancels. `filter` is in Qt's
  // form ("Description (*.a *.b);;...").
  virtual std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& startPath, const QString& filter);
  virtual std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& startPath, const QString& filter,
                                                  const QString& defaultSuffix);
  // The loudness goal of a conversion: integrated loudness (LUFS) and the
  // true-peak ceiling (dBTP), offered as `lufs` and `ceiling`; nothing when
  // the user cancels.
  virtual std::optional<std::pair<double, double>> AskLoudnessGoal(QWidget* parent, double lufs, double ceiling);
  // A warning with OK and Cancel; true for OK.
  virtual bool ConfirmWarning(QWidget* parent, const QString& text);
  virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text);
  virtual void Beep();
  // Hands a local file or a web address to the desktop.
  virtual bool OpenUrl(const QUrl& url);
};
