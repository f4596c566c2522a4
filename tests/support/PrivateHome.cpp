/*
 * Replaces environment variables for the whole process and the programs it starts. The runtime
 * folder is created here; the config, data, cache and state folders are merely named.
 */
#include "PrivateHome.h"

#include <QDir>
#include <QFile>

void UsePrivateHome(const QString& root) {
  const QString runtime = root + QStringLiteral("/runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", root.toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
  qputenv("XDG_STATE_HOME", (root + QStringLiteral("/state")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}
