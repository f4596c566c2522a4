/*
 * Reads the window's texts from its widgets, and refreshes the actions before a click because a
 * disabled QAction ignores trigger().
 */
#include "WindowDriver.h"

#include <QLabel>

#include "TStatusBar.h"

QString WindowDriver::Message() const { return View().StatusBar1->PanelText(0); }

QString WindowDriver::State() const { return View().StatusBar1->PanelText(1); }

QStringList WindowDriver::Info() const { return View().Memo1->text().split(u'\n'); }

void WindowDriver::Click(QAction* command) const {
  window_.ActionList1Update();
  command->trigger();
}
