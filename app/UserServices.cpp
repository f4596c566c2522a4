#include "UserServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMessageBox>

std::optional<QString> UserServices::ChooseFileToOpen(QWidget* parent, const QString& startPath,
                                                      const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), startPath, filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> UserServices::ChooseFileToSave(QWidget* parent, const QString& startPath, const QString& filter,
                                                      const QString& defaultSuffix) {
  // The window asks its own overwrite question, so the dialog must not.
  QFileDialog dialog(parent, QString(), startPath, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<std::pair<double, double>> UserServices::AskLoudnessGoal(QWidget* parent, double lufs, double ceiling) {
  QDialog dialog(parent);
  dialog.setWindowTitle(tr("Convert to Loudness"));
  auto* form = new QFormLayout(&dialog);
  auto* loudness = new QDoubleSpinBox(&dialog);
  loudness->setRange(-70, 0);
  loudness->setDecimals(1);
  loudness->setSingleStep(0.5);
  loudness->setSuffix(QStringLiteral(" LUFS"));
  loudness->setValue(lufs);
  loudness->setAccessibleName(tr("Integrated loudness"));
  auto* peak = new QDoubleSpinBox(&dialog);
  peak->setRange(-20, 3);
  peak->setDecimals(1);
  peak->setSingleStep(0.5);
  peak->setSuffix(QStringLiteral(" dBTP"));
  peak->setValue(ceiling);
  peak->setAccessibleName(tr("True-peak ceiling"));
  form->addRow(tr("Integrated loudness"), loudness);
  form->addRow(tr("True-peak ceiling"), peak);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::pair{loudness->value(), peak->value()};
}

bool UserServices::ConfirmWarning(QWidget* parent, const QString& text) {
  return QMessageBox::warning(parent, QApplication::applicationDisplayName(), text,
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

void UserServices::ShowMessage(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text);
}

void UserServices::Beep() { QApplication::beep(); }

bool UserServices::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
