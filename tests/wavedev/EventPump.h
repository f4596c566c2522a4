// Runs the event loop of the test's thread until a playback component's
// message window has delivered everything posted to it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "MessageWindow.h"

inline void DeliverNotifications(MessageWindow& window) {
  QDeadlineTimer deadline(5000);
  while (window.PendingCount() > 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename Condition>
bool PumpUntil(Condition done, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}
