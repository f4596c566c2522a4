// Runs the installer tests with widgets on the offscreen platform and a
// private HOME and XDG folders, so nothing reaches the user's own programs,
// menu or records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "PrivateHome.h"

int main(int argc, char** argv) {
  // A copy of this program started by a test that went wrong must not run
  // the tests again, and start another copy in turn.
  if (qEnvironmentVariableIsSet("RUVOWF_INSTALLER_TESTS_RUNNING")) return 0;
  qputenv("RUVOWF_INSTALLER_TESTS_RUNNING", "1");
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  UsePrivateHome(home.path());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
