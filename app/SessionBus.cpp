/*
 * Opens a bus connection under the caller's name; Qt hands back an existing connection for a known
 * name, so a failed one is removed.
 */
#include "SessionBus.h"

#include <QtGlobal>

QDBusConnection ConnectToSessionBus(const QString& name) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                          : QDBusConnection::connectToBus(address, name);
  if (!bus.isConnected()) QDBusConnection::disconnectFromBus(name);
  return bus;
}
