/*
 * Exercises the free settings functions, which work on one store shared by the whole process
 * instead of a store built by the test. The first test checks that the configuration set through
 * them is read back and decides the path of the settings file; the second checks what a process
 * leaves on disk when it exits.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "Settings.h"
#include "SettingsStore.h"
#include "ShellTestSupport.h"

namespace {

TEST(ProcessSettings, ConfigurationReachesTheOneStore) {
  SetProgramFileName(QStringLiteral("ruvowf.exe"));
  SetRegistryKeyPath(QStringLiteral("Korvane\\ruvowf"));
  SetInstallFolder(QDir::homePath() + QStringLiteral("/Korvane/ruvowf"));
  EXPECT_EQ(GetProgramFileName(), QStringLiteral("ruvowf.exe"));
  EXPECT_EQ(GetRegistryKeyPath(), QStringLiteral("Korvane\\ruvowf"));
  EXPECT_EQ(GetInstallFolder(), QDir::homePath() + QStringLiteral("/Korvane/ruvowf"));
  EXPECT_EQ(SettingsFilePath(), QDir::homePath() + QStringLiteral("/Korvane/ruvowf/ruvowf.sys"));
  EXPECT_EQ(&ProcessSettings(), &ProcessSettings());
}

// The settings reach the file when the process ends, without any flush by
// the program.
TEST(ProcessSettingsDeathTest, ChangedSettingsAreSavedAtProcessEnd) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The statement runs in a child process, so std::exit ends only the child and its changes to the
  // shared store stay there. The parent then reads the file left behind.
  EXPECT_EXIT(
      {
        SetProgramFileName(QStringLiteral("ruvowf"));
        SetInstallFolder(folder.path());
        WriteSetting(QStringLiteral("LoadFile"), QStringLiteral("/music/a.wav"));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadAll(folder.path() + QStringLiteral("/ruvowf.sys")), QByteArray("LoadFile=/music/a.wav\r\n"));
}

}  // namespace
