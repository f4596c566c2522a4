#include "WindowMessages.h"

void WindowMessages::ShowOnce(const QString& caption, const QString& text) {
  if (shown_) return;
  shown_ = true;
  services_->ShowMessage(&window_, caption, text);
}
