// Runs the shell tests with a private HOME and private XDG folders.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "PrivateHome.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  UsePrivateHome(home.path());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
