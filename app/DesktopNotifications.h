// Tells the user of something through the desktop's notifications
// (org.freedesktop.Notifications on the session bus), for when the window
// is behind others. Without a session bus or a notification server nothing
// shows, and nothing waits for one.
#pragma once

#include <QString>

namespace DesktopNotifications {

void Send(const QString& summary, const QString& body);

}  // namespace DesktopNotifications
