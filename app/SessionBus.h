// A connection of its own to the desktop's session bus, made now: the bus
// named by DBUS_SESSION_BUS_ADDRESS as it is at this moment (the D-Bus
// library reads that variable once per process), else the one the library
// finds on its own. Not connected when there is none; it is then closed, so
// a later call tries again.
#pragma once

#include <QDBusConnection>
#include <QString>

QDBusConnection ConnectToSessionBus(const QString& name);
