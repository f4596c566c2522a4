/*
 * Registers a file-type verb and creates menu shortcuts, then checks what they leave on disk:
 * desktop entries below the applications folder, lines in mimeapps.list and registry values
 * holding the entry's path. The fixture clears that state, a test calls the function it checks,
 * and the ShellTestSupport helpers read the result back. The tests write to and delete from the
 * folders the environment names, so HOME and the XDG variables must point at private folders
 * before the first test runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "Registry.h"
#include "Settings.h"
#include "ShellIntegration.h"
#include "ShellTestSupport.h"

namespace {

// The verb is also the base name of the entry file, so the mimeapps.list lines expected below
// spell it out again and must change with it.
const QString kVerb = QStringLiteral("Open_Ruvo_for_Wave_File");
// A path that strains Exec quoting: the double quote, $, backtick and backslash need a backslash
// inside quotes, % must be doubled, and the space and ;&| force the quotes themselves. No test
// starts this program; the path is written and parsed back.
const QString kProgram = QStringLiteral("/home/u/My \"Programs\"/it's $HOME `x` 100% \\ ;&|/ruvowf");

// Starts every test from a desktop without our entries, with a key of the
// test's own for the records.
class ShellIntegrationTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
    // For a parameterised test the name includes the case, as in
    // WritesAValidMenuEntryAndRecordsIt/Plain, so each case gets its own key.
    SetRegistryKeyPath(QStringLiteral("KorvaneShellTest\\") + test);
    // removeRecursively() also succeeds when the folder does not exist. A real failure stops the
    // test here, because leftover entries would spoil the later checks.
    ASSERT_TRUE(QDir(Applications()).removeRecursively());
    // The result is ignored because remove() returns false for a missing file, which is the usual
    // state.
    QFile::remove(MimeApps());
  }

  static QString Applications() { return GetSpecialFolder(SpecialFolder::Programs); }
  // Asks Qt and not the functions under test, so a registration that wrote its list to another
  // folder would be noticed.
  static QString MimeApps() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
  }
  static QString VerbEntry() { return Applications() + u'/' + kVerb + QStringLiteral(".desktop"); }
};

TEST_F(ShellIntegrationTest, FoldersFollowXdgDataHome) {
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  // With the variable unset the expected paths would shrink to an empty string and
  // "/applications", so the test stops before comparing them.
  ASSERT_FALSE(dataHome.isEmpty());
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::ProgramFiles), dataHome);
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Programs), dataHome + QStringLiteral("/applications"));
}

TEST_F(ShellIntegrationTest, ProgramFilesDefaultsToLocalShareInHome) {
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_HOME");
  // An EXPECT and not an ASSERT: the variable must be put back even on failure, since later tests
  // share this process's environment.
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::ProgramFiles), QDir::homePath() + QStringLiteral("/.local/share"));
  qputenv("XDG_DATA_HOME", saved);
}

TEST_F(ShellIntegrationTest, RegisterWritesAValidEntryForTheWavTypeAndRecordsIt) {
  ASSERT_TRUE(WriteAll(MimeApps(), "[Default Applications]\naudio/x-wav=player.desktop;\n"));
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), kProgram, kVerb));

  // The validator has to be installed; without it the helper returns a message and this comparison
  // fails.
  EXPECT_EQ(ValidateDesktopFile(VerbEntry()), QString());
  EXPECT_EQ(DesktopEntryValue(VerbEntry(), QStringLiteral("Type")), QStringLiteral("Application"));
  // The file keeps the verb's name; people read a phrase.
  EXPECT_EQ(DesktopEntryValue(VerbEntry(), QStringLiteral("Name")), QStringLiteral("Open with Ruvo for Wave File"));
  EXPECT_EQ(DesktopEntryValue(VerbEntry(), QStringLiteral("MimeType")), QStringLiteral("audio/x-wav;"));
  EXPECT_EQ(DesktopEntryValue(VerbEntry(), QStringLiteral("NoDisplay")), QStringLiteral("true"));
  const std::optional<QString> exec = DesktopEntryValue(VerbEntry(), QStringLiteral("Exec"));
  ASSERT_TRUE(exec);
  // Exactly two words must come back: the program with its doubled "%%" reduced to one "%", and
  // the field code, which ParseExec() leaves alone.
  EXPECT_EQ(ParseExec(*exec), (QStringList{kProgram, QStringLiteral("%f")}));

  // The verb is added as one more choice for the type, in a group of its own after a blank line;
  // the default player stays as it was.
  EXPECT_EQ(ReadAll(MimeApps()), QByteArray("[Default Applications]\naudio/x-wav=player.desktop;\n\n"
                                            "[Added Associations]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), VerbEntry());
}

// A real launcher starts the registered program, at a path full of
// characters a shell would act on, with the clicked file and nothing else.
TEST_F(ShellIntegrationTest, LauncherStartsTheRegisteredProgramWithTheFile) {
  const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
  if (gio.isEmpty()) GTEST_SKIP() << "no gio to launch desktop entries with";
  const QString home = QDir::homePath();
  // No "%": GLib looks for the program before it undoes the "%%" escape.
  const QString folder = home + QStringLiteral("/My \"Programs\"/it's $HOME `x` \\ ;&|<>*?#()~");
  const QString program = folder + QStringLiteral("/ruvowf");
  const QString record = home + QStringLiteral("/launched.txt");
  // The wait below ends at the first non-empty read, so a record left from before would be taken
  // for this launch.
  QFile::remove(record);
  // The script prints its own path and then each argument on a line of its own, so a split path or
  // an extra argument shows up as an extra line.
  ASSERT_TRUE(WriteAll(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$HOME/launched.txt\"\n"));
  // WriteAll() sets no execute permission, and the launcher could not start the script without it.
  ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  const QString clicked = home + QStringLiteral("/a song; $(x).wav");
  ASSERT_TRUE(WriteAll(clicked, "RIFF"));
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), program, kVerb));

  // Exit code 0 tells that gio launched the entry, not that the program has finished, hence the
  // polling. The loop waits for content because the shell's redirection creates the record empty
  // before printf fills it.
  ASSERT_EQ(QProcess::execute(gio, {QStringLiteral("launch"), VerbEntry(), clicked}), 0);
  QElapsedTimer waited;
  waited.start();
  while (ReadAll(record).isEmpty() && waited.elapsed() < 20000) QThread::msleep(20);
  EXPECT_EQ(QString::fromUtf8(ReadAll(record)), program + u'\n' + clicked + u'\n');
}

TEST_F(ShellIntegrationTest, RegisteringTwiceEndsAsRegisteringOnce) {
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), QStringLiteral("/old/ruvowf"), kVerb));
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), kProgram, kVerb));
  const QByteArray mimeApps = ReadAll(MimeApps());
  // One association although two calls were made, and no blank line in front, since the list did
  // not exist before.
  EXPECT_EQ(mimeApps, QByteArray("[Added Associations]\naudio/x-wav=Open_Ruvo_for_Wave_File.desktop;\n"));
  EXPECT_EQ(ParseExec(*DesktopEntryValue(VerbEntry(), QStringLiteral("Exec"))),
            (QStringList{kProgram, QStringLiteral("%f")}));
  // Listing the folder shows that the second call replaced the first entry and left no other file
  // beside it.
  EXPECT_EQ(QDir(Applications()).entryList(QDir::Files), QStringList{kVerb + QStringLiteral(".desktop")});
}

TEST_F(ShellIntegrationTest, UnregisterRemovesEntryAssociationAndRecordTwiceWithoutHarm) {
  ASSERT_TRUE(WriteAll(MimeApps(), "[Added Associations]\naudio/x-wav=player.desktop;\nimage/png=viewer.desktop;\n"));
  ASSERT_TRUE(WriteAll(Applications() + QStringLiteral("/player.desktop"), "[Desktop Entry]\n"));
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), kProgram, kVerb));
  // The type already had a line, so the verb is appended to it after player.desktop; the image/png
  // line keeps its place.
  EXPECT_EQ(ReadAll(MimeApps()), QByteArray("[Added Associations]\naudio/x-wav=player.desktop;"
                                            "Open_Ruvo_for_Wave_File.desktop;\nimage/png=viewer.desktop;\n"));

  EXPECT_TRUE(UnregisterShellVerb());
  EXPECT_FALSE(QFile::exists(VerbEntry()));
  EXPECT_TRUE(QFile::exists(Applications() + QStringLiteral("/player.desktop")));
  EXPECT_EQ(ReadAll(MimeApps()), QByteArray("[Added Associations]\naudio/x-wav=player.desktop;\n"
                                            "image/png=viewer.desktop;\n"));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QString());

  // Nothing is recorded any more, yet the second call still reports success and leaves the other
  // programs' associations alone.
  EXPECT_TRUE(UnregisterShellVerb());
  EXPECT_EQ(ReadAll(MimeApps()), QByteArray("[Added Associations]\naudio/x-wav=player.desktop;\n"
                                            "image/png=viewer.desktop;\n"));
}

TEST_F(ShellIntegrationTest, UnregisterWithTheEntryAlreadyGoneStillForgetsIt) {
  ASSERT_TRUE(RegisterShellVerb(QStringLiteral(".wav"), kProgram, kVerb));
  ASSERT_TRUE(QFile::remove(VerbEntry()));
  EXPECT_TRUE(UnregisterShellVerb());
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QString());
  // Our entry was the type's last one, so its whole line goes while the group's heading stays.
  EXPECT_EQ(ReadAll(MimeApps()), QByteArray("[Added Associations]\n"));
}

TEST_F(ShellIntegrationTest, UnregisterNeverDeletesAFileOutsideTheApplicationsFolder) {
  const QString outside = GetSpecialFolder(SpecialFolder::ProgramFiles) + QStringLiteral("/precious.desktop");
  ASSERT_TRUE(WriteAll(outside, "keep"));
  // Plants a record that points beside the applications folder, one level above it. The call must
  // clear the record without deleting the file it names.
  WriteRegValue(QStringLiteral("Reg_MACHINE"), outside);
  EXPECT_TRUE(UnregisterShellVerb());
  EXPECT_EQ(ReadAll(outside), QByteArray("keep"));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QString());
  // SetUp() clears the applications folder but not its parent, so the test removes this file
  // itself.
  QFile::remove(outside);
}

TEST_F(ShellIntegrationTest, ExtensionWithoutFileTypeWritesNothing) {
  WriteRegValue(QStringLiteral("Reg_MACHINE"), QStringLiteral("earlier"));
  EXPECT_FALSE(RegisterShellVerb(QStringLiteral(".no-such-extension"), kProgram, kVerb));
  // Not even the folder may appear: an unknown extension has to be found out before anything is
  // created, and the earlier record survives.
  EXPECT_FALSE(QDir(Applications()).exists());
  EXPECT_FALSE(QFile::exists(MimeApps()));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QStringLiteral("earlier"));
}

TEST_F(ShellIntegrationTest, ProgramPathThatCannotBeWrittenRegistersNothing) {
  // The literal is split because a hex escape takes as many digits as follow: "\x01b" would be the
  // single character 0x1B and not 0x01 followed by "b".
  EXPECT_FALSE(RegisterShellVerb(QStringLiteral(".wav"), QStringLiteral("/tmp/a\x01") + QStringLiteral("b"), kVerb));
  EXPECT_FALSE(QFile::exists(VerbEntry()));
  EXPECT_FALSE(QFile::exists(MimeApps()));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QString());
}

TEST_F(ShellIntegrationTest, UnwritableMimeAppsListUndoesTheRegistration) {
  // A folder in the place of the file: unreadable and unwritable for anyone.
  ASSERT_TRUE(QDir().mkpath(MimeApps()));
  // A registration that fails at the list must take back its earlier steps, so neither an entry
  // nor a record remains.
  EXPECT_FALSE(RegisterShellVerb(QStringLiteral(".wav"), kProgram, kVerb));
  EXPECT_FALSE(QFile::exists(VerbEntry()));
  EXPECT_EQ(ReadRegValue(QStringLiteral("Reg_MACHINE")), QString());
  // The QFile::remove() in SetUp() cannot delete a folder, so it has to go here or it would block
  // the list for later tests.
  ASSERT_TRUE(QDir(MimeApps()).removeRecursively());
}

struct ShortcutCase {
  const char* name;
  const char* folder;
  const char* relativePath;
};
// GoogleTest finds this through the argument's namespace and prints the case name where it would
// otherwise dump the struct's bytes.
void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.name; }

class StartMenuShortcutTest : public ShellIntegrationTest, public testing::WithParamInterface<ShortcutCase> {};

TEST_P(StartMenuShortcutTest, WritesAValidMenuEntryAndRecordsIt) {
  const QString expected = Applications() + u'/' + QString::fromUtf8(GetParam().relativePath);
  ASSERT_TRUE(CreateStartMenuShortcut(QString::fromUtf8(GetParam().folder), QStringLiteral("ruvowf"), kProgram, {}));
  EXPECT_EQ(ValidateDesktopFile(expected), QString());
  EXPECT_EQ(DesktopEntryValue(expected, QStringLiteral("Name")), QStringLiteral("Ruvo for Wave File"));
  EXPECT_EQ(DesktopEntryValue(expected, QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;"));
  EXPECT_EQ(DesktopEntryValue(expected, QStringLiteral("MimeType")), SoundMimeTypes().join(u';') + u';');
  // The expected MimeType above comes from SoundMimeTypes() itself and would match even a short
  // list, so the important types are named here.
  for (const char* type :
       {"audio/x-wav", "audio/mpeg", "audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/x-aiff"}) {
    EXPECT_TRUE(SoundMimeTypes().contains(QString::fromLatin1(type))) << type;
  }
  EXPECT_EQ(ParseExec(*DesktopEntryValue(expected, QStringLiteral("Exec"))),
            (QStringList{kProgram, QStringLiteral("%f")}));
  // The value is stored escaped, with the backslash in kProgram's folder doubled, so it is
  // unescaped before the comparison.
  EXPECT_EQ(UnescapeDesktopString(*DesktopEntryValue(expected, QStringLiteral("Path"))), QFileInfo(kProgram).path());
  EXPECT_EQ(ReadRegValue(QStringLiteral("ShortCut")), expected);
}

// A leading slash or backslash is dropped, so three spellings of the folder lead to one path; an
// empty folder puts the entry directly into the applications folder.
INSTANTIATE_TEST_SUITE_P(Table, StartMenuShortcutTest,
                         testing::Values(ShortcutCase{"Plain", "Korvane", "Korvane/ruvowf.desktop"},
                                         ShortcutCase{"LeadingBackslash", "\\Korvane", "Korvane/ruvowf.desktop"},
                                         ShortcutCase{"LeadingSlash", "/Korvane", "Korvane/ruvowf.desktop"},
                                         ShortcutCase{"NoFolder", "", "ruvowf.desktop"}),
                         [](const testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

TEST_F(ShellIntegrationTest, ShortcutPassesItsArguments) {
  ASSERT_TRUE(CreateStartMenuShortcut(QStringLiteral("Korvane"), QStringLiteral("ruvowf"), kProgram,
                                      {QStringLiteral("--a b"), QStringLiteral("$x")}));
  const QString path = Applications() + QStringLiteral("/Korvane/ruvowf.desktop");
  EXPECT_EQ(ValidateDesktopFile(path), QString());
  // The file's field code comes after the fixed arguments, and "--a b" must stay one word.
  EXPECT_EQ(ParseExec(*DesktopEntryValue(path, QStringLiteral("Exec"))),
            (QStringList{kProgram, QStringLiteral("--a b"), QStringLiteral("$x"), QStringLiteral("%f")}));
}

TEST_F(ShellIntegrationTest, ShortcutThatCannotBeWrittenIsNotRecorded) {
  // A plain file with the folder's name keeps the folder from being created, even for a user who
  // may write anywhere.
  ASSERT_TRUE(WriteAll(Applications() + QStringLiteral("/Korvane"), "a file where the folder should be"));
  EXPECT_FALSE(CreateStartMenuShortcut(QStringLiteral("Korvane"), QStringLiteral("ruvowf"), kProgram, {}));
  EXPECT_EQ(ReadRegValue(QStringLiteral("ShortCut")), QString());
}

}  // namespace
