/*
 * Answers the window's questions with Qt's own dialogs and the loudness dialog. The calls that ask
 * return only once the user has closed the dialog, and a cancelled choice comes back as an empty
 * optional.
 */
#include "UserServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "LoudnessGoalDialog.h"

std::optional<QString> UserServices::ChooseFileToOpen(QWidget* parent, const QString& startPath,
                                                      const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), startPath, filter);
  // Qt returns an empty path when the user cancels.
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> UserServices::ChooseFileToSave(QWidget* parent, const QString& startPath, const QString& filter,
                                                      const QString& defaultSuffix) {
  // The window asks its own overwrite question, so the dialog must not.
  QFileDialog dialog(parent, QString(), startPath, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added to a name typed without a suffix.
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // The list is checked too, as constFirst needs at least one entry.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<std::pair<double, double>> UserServices::AskLoudnessGoal(QWidget* parent, double lufs, double ceiling) {
  LoudnessGoalDialog dialog(parent, lufs, ceiling);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::pair{dialog.Loudness(), dialog.Ceiling()};
}

bool UserServices::ConfirmWarning(QWidget* parent, const QString& text) {
  // OK is the default button, so Enter confirms; closing the box counts as Cancel.
  return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

void UserServices::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  // A box without a caption gets the program's name.
  QMessageBox::information(parent, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text);
}

void UserServices::Beep() { QApplication::beep(); }

// True means the desktop took the request, not that the file was shown.
bool UserServices::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
