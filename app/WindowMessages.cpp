#include "WindowMessages.h"

QString WindowMessages::FailureText(const TaskResult& result) {
  const ErrorParts& reason = result.Reason();
  return QString::fromLocal8Bit(reason.SystemText.empty() ? reason.OneLine() : reason.SystemText);
}

void WindowMessages::ShowOnce(const QString& caption, const QString& text) {
  if (shown_) return;
  shown_ = true;
  services_->ShowMessage(&window_, caption, text);
}
