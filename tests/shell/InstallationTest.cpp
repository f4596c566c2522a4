/*
 * Tests copying the program to its installation target and the decision a copy takes when it
 * starts, with real files and recorded values. The first part covers replacement, permissions and
 * failures of the copy. The second calls CheckInstallation with the dialog replaced by a hook that
 * takes notes: the installed copy and a packaged one go on, while another copy shows the dialog
 * and ends. If setup completed meanwhile, the lock is released and the installed copy started.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <vector>

#include "Installation.h"
#include "InstallerTestSupport.h"

namespace {

// Polls every 10 ms for at most 10 seconds, because the file comes from another process that
// finishes in its own time. False means that the time ran out.
bool WaitForFile(const QString& path) {
  QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(path)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
  return true;
}

TEST_F(InstallerTest, InstallationTargetIsBelowXdgDataHome) {
  // The backslash in the key path becomes a folder separator below the data home, and the program
  // file has the same name as the innermost folder.
  SetRegistryKeyPath(QStringLiteral("Korvane\\ruvowf"));
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  EXPECT_EQ(InstallationFolder(), dataHome + QStringLiteral("/Korvane/ruvowf"));
  EXPECT_EQ(InstallationTarget(), dataHome + QStringLiteral("/Korvane/ruvowf/ruvowf"));
}

// ---- CopyProgramFile ----

TEST_F(InstallerTest, CopyCreatesTheFolderAndKeepsBytesAndExecuteBits) {
  const QString target = InstallationTarget();
  ASSERT_TRUE(CopyProgramFile(setupProgram_, target));
  EXPECT_EQ(ReadAll(target), QByteArray(kSetupScript));
  // Qt keeps the owner's rights in 0x7000 and those of the current user, the group and others in
  // 0x0700, 0x0070 and 0x0007, so the mask compares the last three.
  EXPECT_EQ(QFileInfo(target).permissions() & 0x0777, QFileInfo(setupProgram_).permissions() & 0x0777);
  EXPECT_TRUE(QFileInfo(target).isExecutable());
  // A temporary file left over from the copy would show up here as a second entry.
  EXPECT_EQ(InstallationFolderEntries(), QStringList{QStringLiteral("ruvowf")});
}

TEST_F(InstallerTest, CopyReplacesAnEarlierProgram) {
  const QString target = InstallationTarget();
  ASSERT_TRUE(WriteProgram(target, "old program"));
  ASSERT_TRUE(CopyProgramFile(setupProgram_, target));
  EXPECT_EQ(ReadAll(target), QByteArray(kSetupScript));
  EXPECT_EQ(InstallationFolderEntries(), QStringList{QStringLiteral("ruvowf")});
}

TEST_F(InstallerTest, CopyGivesNobodyElseWriteAccess) {
  // Everybody may write to the source. The copy must keep read and execute for all but drop write
  // for group and others, which leaves 0755.
  ASSERT_TRUE(QFile::setPermissions(setupProgram_, QFileDevice::Permissions(0x7777)));
  ASSERT_TRUE(CopyProgramFile(setupProgram_, InstallationTarget()));
  EXPECT_EQ(QFileInfo(InstallationTarget()).permissions() & 0x0777, QFileDevice::Permissions(0x0755));
}

// One way for the copy to fail. The table's lambdas capture nothing, so they convert to the plain
// function pointer and get both paths as arguments.
struct CopyFailure {
  const char* name;
  // Prepares the failure; returns the source to copy.
  QString (*prepare)(const QString& setupProgram, const QString& target);
  // The errno that CopyProgramFile must leave for its caller.
  int error;
};
void PrintTo(const CopyFailure& failure, std::ostream* os) { *os << failure.name; }

const CopyFailure kCopyFailures[] = {
    {"MissingSource", [](const QString& setup, const QString&) { return setup + QStringLiteral(".gone"); }, ENOENT},
    {"SourceIsAFolder", [](const QString& setup, const QString&) { return QFileInfo(setup).path(); }, EISDIR},
    {"TargetIsAFolder",
     [](const QString& setup, const QString& target) {
       // Makes the target itself a folder with something in it, so that neither a rename over it
       // nor an rmdir can clear the way.
       QDir().mkpath(target + QStringLiteral("/inside"));
       return setup;
     },
     EISDIR},
    {"FileInTheWayOfTheFolder",
     [](const QString& setup, const QString& target) {
       // The target's parent folder becomes a plain file, so no path can lead through it.
       const QString folder = QFileInfo(target).path();
       WriteAll(folder, "a file where the folder should be");
       return setup;
     },
     ENOTDIR},
};

class CopyFailureTest : public InstallerTest, public testing::WithParamInterface<CopyFailure> {};

TEST_P(CopyFailureTest, ReportsTheCauseAndLeavesNothingBehind) {
  const QString target = InstallationTarget();
  const QString source = GetParam().prepare(setupProgram_, target);
  // Listed after the preparation, which may itself put something into the folder; a difference
  // later can then only come from the copy.
  const QStringList before = InstallationFolderEntries();
  // The preparation may have left an error code of its own, which must not pass for the copy's.
  errno = 0;
  EXPECT_FALSE(CopyProgramFile(source, target));
  EXPECT_EQ(errno, GetParam().error);
  EXPECT_EQ(InstallationFolderEntries(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyFailureTest, testing::ValuesIn(kCopyFailures),
                         [](const testing::TestParamInfo<CopyFailure>& info) { return std::string(info.param.name); });

// A disk that fills up during the copy: the installed program stays whole.
TEST_F(InstallerTest, CopyThatBreaksOffKeepsTheFormerProgram) {
  const QString target = InstallationTarget();
  ASSERT_TRUE(WriteProgram(target, "old program"));
  // 200 KiB against the limit of 64 KiB below: the copy fails partway, after some bytes have been
  // written.
  ASSERT_TRUE(WriteProgram(setupProgram_, QByteArray(200 * 1024, 'x')));
  const auto copyWithinTheLimit = [&] {
    // By default this signal kills a process that writes past its file size limit. When it is
    // ignored, the write fails with EFBIG, which the copy can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool copied = CopyProgramFile(setupProgram_, target);
    // Exit code 0 stands for the expected failure. _Exit runs no destructors or exit handlers,
    // which in this child process could remove folders the parent still uses.
    std::_Exit(!copied && errno == EFBIG ? 0 : 1);
  };
  // The statement runs in a child process, so the ignored signal and the lowered limit do not
  // reach the other tests.
  EXPECT_EXIT(copyWithinTheLimit(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadAll(target), QByteArray("old program"));
  EXPECT_EQ(InstallationFolderEntries(), QStringList{QStringLiteral("ruvowf")});
}

// ---- CheckInstallation ----

// A check that records whether it showed the dialog and released the lock.
class CheckInstallationTest : public InstallerTest {
 protected:
  // Returns true when the running copy may go on and false when it has to end. The hook stands for
  // the dialog: it checks the path it is given, notes the call and lets setup_ do what a user's
  // setup would do.
  bool Check(const QString& runningProgram) {
    RunInstaller = [this, runningProgram](const QString& programPath) {
      EXPECT_EQ(programPath, runningProgram);
      dialogShown_ = true;
      if (setup_) setup_();
    };
    return CheckInstallation([this] { lockReleased_ = true; }, runningProgram);
  }

  // What happens while the dialog is open; left empty, it is a dialog closed without setup.
  std::function<void()> setup_;
  bool dialogShown_ = false;
  bool lockReleased_ = false;
};

TEST_F(CheckInstallationTest, InstalledCopyGoesOnWithoutTheDialog) {
  ASSERT_TRUE(WriteProgram(InstallationTarget(), kSetupScript));
  EXPECT_TRUE(Check(InstallationTarget()));
  EXPECT_FALSE(dialogShown_);
  EXPECT_FALSE(lockReleased_);
  EXPECT_EQ(GetInstallFolder(), InstallationFolder());
  // The installed copy keeps its settings file beside the program.
  EXPECT_EQ(SettingsFilePath(), InstallationFolder() + QStringLiteral("/ruvowf.sys"));
}

TEST_F(CheckInstallationTest, InstalledCopyStartedThroughALinkIsTheInstalledCopy) {
  ASSERT_TRUE(WriteProgram(InstallationTarget(), kSetupScript));
  const QString link = setupFolder_.path() + QStringLiteral("/link");
  // As text the link's path differs from the target, so the two are one copy only if links are
  // resolved.
  ASSERT_TRUE(QFile::link(InstallationTarget(), link));
  EXPECT_TRUE(Check(link));
  EXPECT_FALSE(dialogShown_);
}

// File names differ by letter case here: a differently cased path is
// another copy.
TEST_F(CheckInstallationTest, DifferentlyCasedPathIsAnotherCopy) {
  ASSERT_TRUE(WriteProgram(InstallationTarget(), kSetupScript));
  const QString upper = InstallationFolder() + QStringLiteral("/RUVOWF");
  // Both files exist with the same content, so only the letter case of the path can tell them
  // apart.
  ASSERT_TRUE(WriteProgram(upper, kSetupScript));
  EXPECT_FALSE(Check(upper));
  EXPECT_TRUE(dialogShown_);
}

TEST_F(CheckInstallationTest, CopyElsewhereShowsTheDialogAndEndsWhenItIsClosed) {
  EXPECT_FALSE(Check(setupProgram_));
  EXPECT_TRUE(dialogShown_);
  // Nothing was installed, so there is no other copy to give the lock up for.
  EXPECT_FALSE(lockReleased_);
  EXPECT_FALSE(QFileInfo::exists(StartedMark(InstallationTarget())));
  EXPECT_EQ(GetInstallFolder(), InstallationFolder());
}

TEST_F(CheckInstallationTest, CompletedSetupReleasesTheLockAndStartsTheInstalledCopy) {
  // Does the dialog's work in its place: the copy, the path record and the flag on which
  // CheckInstallation hands over. A failed assertion leaves the lambda before the flag is set.
  setup_ = [this] {
    ASSERT_TRUE(CopyProgramFile(setupProgram_, InstallationTarget()));
    WriteRegValue(QString::fromLatin1(PathRecordName), InstallationTarget());
    SetupCompleted = true;
  };
  EXPECT_FALSE(Check(setupProgram_));
  EXPECT_TRUE(lockReleased_);
  ASSERT_TRUE(WaitForFile(StartedMark(InstallationTarget())));
  // Started without arguments.
  EXPECT_EQ(ReadAll(StartedMark(InstallationTarget())), QByteArray("0\n"));
  // A mark here would mean that the setup program had been started instead of the installed copy.
  EXPECT_FALSE(QFileInfo::exists(StartedMark(setupProgram_)));
}

// What the installed copy does at its start with the setup program file.
struct SetupFileCase {
  const char* name;
  const char* choice;   // the delete-setup record; null for none
  bool setupExists;     // the setup file is still there
  bool setupIsAFolder;  // something that cannot be deleted is in its place
  bool fileRemains;
  bool recordsRemain;
};
void PrintTo(const SetupFileCase& c, std::ostream* os) { *os << c.name; }

class SetupFileTest : public CheckInstallationTest, public testing::WithParamInterface<SetupFileCase> {};

// Runs the installed copy's start with the records a setup leaves behind, then looks at the file
// and at both records.
TEST_P(SetupFileTest, IsDeletedOnlyWhenAskedAndForgottenOnceGone) {
  const SetupFileCase& c = GetParam();
  ASSERT_TRUE(WriteProgram(InstallationTarget(), kSetupScript));
  QString setupFile = setupProgram_;
  if (!c.setupExists) {
    ASSERT_TRUE(QFile::remove(setupFile));
  }
  if (c.setupIsAFolder) {
    // Deleting a file fails on a folder, and the content defeats an rmdir too, so this is still
    // there after a deletion that was asked for.
    setupFile = setupFolder_.path() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(setupFile + QStringLiteral("/inside")));
  }
  WriteRegValue(QString::fromLatin1(InstallerRecordName), setupFile);
  // A null choice leaves the record out, which must count as a no: the file stays.
  if (c.choice != nullptr) WriteRegValue(QString::fromLatin1(DeleteSetupRecordName), QString::fromLatin1(c.choice));

  EXPECT_TRUE(Check(InstallationTarget()));
  EXPECT_EQ(QFileInfo::exists(setupFile), c.fileRemains);
  // As long as the file is there both records stay, so a later start can act on them. Once it is
  // gone, both are cleared, even if something else removed it.
  EXPECT_EQ(Record(InstallerRecordName), c.recordsRemain ? setupFile : QString());
  // A record that was never written reads as an empty string, so the case without a choice expects
  // one although the records remain.
  EXPECT_EQ(Record(DeleteSetupRecordName), c.recordsRemain && c.choice ? QString::fromLatin1(c.choice) : QString());
  EXPECT_TRUE(QFileInfo::exists(InstallationTarget()));
}

// In AlreadyGone there is nothing to delete, yet the records must go; in CannotBeDeleted the
// choice is the same, but file and records stay and the start still goes on.
INSTANTIATE_TEST_SUITE_P(Table, SetupFileTest,
                         testing::Values(SetupFileCase{"Asked", "1", true, false, false, false},
                                         SetupFileCase{"NotAsked", "0", true, false, true, true},
                                         SetupFileCase{"NoChoiceRecorded", nullptr, true, false, true, true},
                                         SetupFileCase{"AlreadyGone", "1", false, false, false, false},
                                         SetupFileCase{"CannotBeDeleted", "1", true, true, true, true}),
                         [](const testing::TestParamInfo<SetupFileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CheckInstallationTest, InstalledCopyNeverDeletesItself) {
  ASSERT_TRUE(WriteProgram(InstallationTarget(), kSetupScript));
  // The record names the installed program itself and deletion is asked for, so following the
  // records blindly would remove the running copy.
  WriteRegValue(QString::fromLatin1(InstallerRecordName), InstallationTarget());
  WriteRegValue(QString::fromLatin1(DeleteSetupRecordName), QStringLiteral("1"));
  EXPECT_TRUE(Check(InstallationTarget()));
  EXPECT_TRUE(QFileInfo::exists(InstallationTarget()));
}

// ---- A copy the system package installed ----

// A prefix laid out as a package lays it out: bin/ruvowf, and the marker
// share/ruvowf/package-managed when `marked`.
class PackagedCopyTest : public CheckInstallationTest {
 protected:
  // Returns the prefix folder. The checks are EXPECT because GoogleTest's ASSERT macros work only
  // in functions that return void.
  QString Prefix(bool marked) {
    const QString prefix = setupFolder_.path() + QStringLiteral("/usr");
    EXPECT_TRUE(WriteProgram(prefix + QStringLiteral("/bin/ruvowf"), kSetupScript));
    if (marked) {
      EXPECT_TRUE(WriteAll(prefix + QStringLiteral("/share/ruvowf/package-managed"), "package"));
    }
    return prefix;
  }
};

TEST_F(PackagedCopyTest, TheMarkerBesideTheBinFolderMakesACopyPackaged) {
  const QString prefix = Prefix(true);
  // The marker is looked up relative to the program: out of bin, then down into share.
  EXPECT_EQ(PackageMarkerPath(prefix + QStringLiteral("/bin/ruvowf")),
            prefix + QStringLiteral("/share/ruvowf/package-managed"));
  EXPECT_TRUE(IsPackageManaged(prefix + QStringLiteral("/bin/ruvowf")));
  EXPECT_FALSE(IsPackageManaged(setupProgram_));
  EXPECT_FALSE(IsPackageManaged(InstallationTarget()));
  // A folder of that name is no marker.
  const QString other = setupFolder_.path() + QStringLiteral("/opt");
  ASSERT_TRUE(WriteProgram(other + QStringLiteral("/bin/ruvowf"), kSetupScript));
  ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/share/ruvowf/package-managed")));
  EXPECT_FALSE(IsPackageManaged(other + QStringLiteral("/bin/ruvowf")));
}

TEST_F(PackagedCopyTest, GoesOnWithoutTheDialogAndKeepsItsSettingsInTheConfigurationFolder) {
  const QString prefix = Prefix(true);
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // With an empty value the path below would start at the root of the file system, and the
  // recursive removal would work there.
  ASSERT_FALSE(config.isEmpty());
  SetRegistryKeyPath(QStringLiteral("Korvane\\ruvowf"));
  // Removes what an earlier test may have left, so that the folder found further down must have
  // been made by this start.
  QDir(config + QStringLiteral("/Korvane/ruvowf")).removeRecursively();
  EXPECT_TRUE(Check(prefix + QStringLiteral("/bin/ruvowf")));
  EXPECT_TRUE(PackageManaged);
  EXPECT_FALSE(dialogShown_);
  EXPECT_FALSE(lockReleased_);
  EXPECT_EQ(ConfigurationFolder(), config + QStringLiteral("/Korvane/ruvowf"));
  EXPECT_EQ(SettingsFilePath(), config + QStringLiteral("/Korvane/ruvowf/ruvowf.sys"));
  EXPECT_TRUE(QFileInfo(ConfigurationFolder()).isDir()) << "made, so the first save can succeed";
  WriteSetting(QStringLiteral("Level"), QStringLiteral("42"));
  // Brings the setting to disk, where the next two checks look for the file: in the configuration
  // folder and not beside the program in bin.
  ASSERT_TRUE(FlushSettings());
  EXPECT_TRUE(QFileInfo::exists(config + QStringLiteral("/Korvane/ruvowf/ruvowf.sys")));
  EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/bin/ruvowf.sys")));
}

TEST_F(PackagedCopyTest, WithoutTheMarkerTheSameCopyOffersTheSetupDialog) {
  const QString prefix = Prefix(false);
  // The layout is the same as for a packaged copy; only the marker is missing, and that alone
  // brings the dialog back.
  EXPECT_FALSE(Check(prefix + QStringLiteral("/bin/ruvowf")));
  EXPECT_FALSE(PackageManaged);
  EXPECT_TRUE(dialogShown_);
  EXPECT_EQ(GetInstallFolder(), InstallationFolder());
}

}  // namespace
