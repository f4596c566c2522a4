/*
 * Turns results into text for the window and limits message boxes to one until the next
 * BeginOperation.
 */
#include "WindowMessages.h"

#include <QFile>
#include <QFileInfo>

QString WindowMessages::FailureText(const TaskResult& result) {
  const ErrorParts& reason = result.Reason();
  return QString::fromLocal8Bit(reason.SystemText.empty() ? reason.OneLine() : reason.SystemText);
}

QString WindowMessages::WarningText(const TaskResult& result) {
  ErrorParts warning = result.Warning();
  // An empty step means there is no warning.
  if (warning.Step.empty()) return {};
  warning.File = QFileInfo(QFile::decodeName(QByteArray::fromStdString(warning.File))).fileName().toStdString();
  return QString::fromStdString(warning.OneLine());
}

void WindowMessages::ShowOnce(const QString& caption, const QString& text) {
  if (shown_) return;
  // Set before the box opens, as events still run while it is shown.
  shown_ = true;
  services_->ShowMessage(&window_, caption, text);
}
