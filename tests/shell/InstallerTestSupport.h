// The fixture of the installer tests: every test starts from a desktop
// without an installed program, menu entries or records, with a key (and so
// an installation folder) of its own, and a "setup program" to install: a
// small shell script that notes its own start next to itself.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "Installation.h"
#include "Registry.h"
#include "Settings.h"
#include "ShellIntegration.h"
#include "ShellTestSupport.h"

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
    test.replace(u'/', u'_');
    SetProgramFileName(QStringLiteral("ruvowf"));
    SetRegistryKeyPath(QStringLiteral("KorvaneInstallTest\\") + test);
    ASSERT_TRUE(QDir(GetSpecialFolder(SpecialFolder::ProgramFiles)).removeRecursively());
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/mimeapps.list"));
    SetupCompleted = false;
    RunInstaller = nullptr;
    setupProgram_ = setupFolder_.path() + QStringLiteral("/ruvowf");
    ASSERT_TRUE(WriteProgram(setupProgram_, kSetupScript));
  }
  void TearDown() override { RunInstaller = nullptr; }

  // Writes an executable file.
  static bool WriteProgram(const QString& path, const QByteArray& content) {
    return WriteAll(path, content) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
  }

  // The file the script writes when it runs at `programPath`.
  static QString StartedMark(const QString& programPath) { return programPath + QStringLiteral(".started"); }

  static QString Record(const char* name) { return ReadRegValue(QString::fromLatin1(name)); }

  // The names in the installation folder; a partial copy would show here.
  static QStringList InstallationFolderEntries() {
    return QDir(InstallationFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  static QString Applications() { return GetSpecialFolder(SpecialFolder::Programs); }
  static QString ShortcutEntry() { return Applications() + QStringLiteral("/Korvane/ruvowf.desktop"); }
  static QString VerbEntry() { return Applications() + QStringLiteral("/Open_Ruvo_for_Wave_File.desktop"); }

  static constexpr char kSetupScript[] = "#!/bin/sh\necho \"$#\" > \"$0.started\"\n";

  QTemporaryDir setupFolder_;
  QString setupProgram_;
};
