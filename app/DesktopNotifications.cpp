#include "DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "SessionBus.h"
#include "rvfConst.h"

namespace DesktopNotifications {

void Send(const QString& summary, const QString& body) {
  QDBusConnection bus = ConnectToSessionBus(QStringLiteral("ruvowf-notifications"));
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Application, replaced notification (none), icon, summary, body, actions,
  // hints, and the server's own time to show it.
  notify << QString::fromUtf8(ProductName) << 0u << QStringLiteral("ruvowf") << summary << body << QStringList()
         << QVariantMap() << -1;
  bus.send(notify);
}

}  // namespace DesktopNotifications
