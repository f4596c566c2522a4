#include "RunningProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

QString RunningProgramPath() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath();
  // Before the application object exists Qt cannot answer; the kernel can.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
