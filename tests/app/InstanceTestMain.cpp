// The single-instance tests run inside a QCoreApplication, whose event loop
// serves the open channel and the session-end signals, with a private HOME
// and runtime folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "PrivateHome.h"

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  UsePrivateHome(home.path());
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
