/*
 * Drives the setup dialog with simulated clicks and keys, then checks what it left behind: the
 * installed program, the two desktop entries and the records. A subclass collects the dialog's
 * messages so that no message box can block a test. One test goes through CheckInstallation with
 * the dialog's own hook, from the click on SETUP to the removal of the setup file. Another needs
 * an environment without MIME types and is skipped elsewhere.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "InstallerTestSupport.h"
#include "rvfInstall.h"

namespace {

// An empty answer means that the system has no type for .wav files; the first state of CheckBox2
// depends on this.
bool SystemKnowsWav() { return !ReadMachineString(QStringLiteral("SOFTWARE\\Classes\\.wav"), QString()).isEmpty(); }

// The dialog with its message box replaced by a record of the messages.
class RecordingInstallDialog : public TfInstall {
 public:
  using TfInstall::TfInstall;
  // In the order shown; a setup that succeeds adds nothing.
  QStringList messages;

 protected:
  // A real message box would wait for a user and hang the test.
  void ShowMessage(const QString& text) override { messages << text; }
};

class InstallerDialogTest : public InstallerTest {
 protected:
  // A valid desktop entry that opens a file with the installed program,
  // recorded under `record`, exactly when `wanted`.
  void ExpectEntryStartingTheInstalledCopy(const QString& entry, const char* record, bool wanted) {
    EXPECT_EQ(QFileInfo::exists(entry), wanted) << record;
    EXPECT_EQ(Record(record), wanted ? entry : QString());
    // Without an entry there is no Exec value, and the dereference below would meet an empty
    // optional.
    if (!wanted) return;
    EXPECT_EQ(ValidateDesktopFile(entry), QString());
    // Exactly two arguments: the installed program, not the setup file that wrote the entry, and
    // the field code for the clicked file.
    EXPECT_EQ(ParseExec(*DesktopEntryValue(entry, QStringLiteral("Exec"))),
              (QStringList{InstallationTarget(), QStringLiteral("%f")}));
  }

  void PressSetup(RecordingInstallDialog& dialog) { QTest::mouseClick(dialog.OKBtn, Qt::LeftButton); }

  // Looks at each place a setup writes to. A test that blocks the installation folder with a file
  // has to remove that file first.
  void ExpectNothingWritten() {
    EXPECT_FALSE(QFileInfo::exists(InstallationTarget()));
    EXPECT_FALSE(QFileInfo::exists(ShortcutEntry()));
    EXPECT_FALSE(QFileInfo::exists(VerbEntry()));
    // A record that does not exist reads as an empty string.
    for (const char* name : {InstallerRecordName, PathRecordName, DeleteSetupRecordName, "ShortCut", "Reg_MACHINE"})
      EXPECT_EQ(Record(name), QString()) << name;
    EXPECT_FALSE(SetupCompleted);
  }
};

TEST_F(InstallerDialogTest, ShowsTheProductsTextsAndTheTarget) {
  // CheckBox2 starts checked only where the system knows the type, so the expectations below
  // depend on this.
  ASSERT_TRUE(SystemKnowsWav());
  RecordingInstallDialog dialog(setupProgram_);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ruvo for Wave File Setup"));
  EXPECT_EQ(dialog.Label1->text(), QStringLiteral("インストール先"));
  EXPECT_EQ(dialog.LPathName->text(), InstallationTarget());
  EXPECT_EQ(dialog.CheckBox1->text(), QStringLiteral("スタートメニューへショートカットを追加"));
  EXPECT_EQ(dialog.CheckBox2->text(), QStringLiteral("マウスの右クリックに追加"));
  EXPECT_EQ(dialog.CheckBox3->text(), QStringLiteral("インストール完了後Setupファイルを削除"));
  EXPECT_EQ(dialog.OKBtn->text(), QStringLiteral("SETUP"));
  EXPECT_TRUE(dialog.CheckBox1->isChecked());
  EXPECT_TRUE(dialog.CheckBox2->isChecked());
  EXPECT_TRUE(dialog.CheckBox3->isChecked());
  EXPECT_TRUE(dialog.OKBtn->isEnabled());
  EXPECT_TRUE(dialog.OKBtn->isDefault());
}

TEST_F(InstallerDialogTest, ControlsSitWhereTheFormPutsThem) {
  RecordingInstallDialog dialog(setupProgram_);
  EXPECT_EQ(dialog.size(), QSize(442, 280));
  // Equal minimum and maximum sizes keep the user from resizing the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_EQ(dialog.font().pixelSize(), 12);
  EXPECT_EQ(dialog.Panel1->size(), QSize(425, 157));
  EXPECT_EQ(dialog.Label1->pos(), QPoint(8, 8));
  EXPECT_EQ(dialog.LPathName->pos(), QPoint(8, 24));
  EXPECT_EQ(dialog.CheckBox1->pos(), QPoint(16, 48));
  EXPECT_EQ(dialog.CheckBox2->pos(), QPoint(16, 72));
  EXPECT_EQ(dialog.CheckBox3->pos(), QPoint(16, 96));
  EXPECT_EQ(dialog.OKBtn->geometry(), QRect(296, 88, 75, 25));
  EXPECT_EQ(dialog.OKBtn->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(dialog.OKBtn->font().pixelSize(), 12);
  // findChild searches by object name, so each control must carry its member's name as its object
  // name too.
  for (const char* name : {"Panel1", "Label1", "LPathName", "CheckBox1", "CheckBox2", "CheckBox3", "OKBtn"})
    EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

struct SetupChoice {
  const char* name;
  bool shortcut;     // CheckBox1
  bool verb;         // CheckBox2
  bool deleteSetup;  // CheckBox3
};
void PrintTo(const SetupChoice& choice, std::ostream* os) { *os << choice.name; }

class SetupChoiceTest : public InstallerDialogTest, public testing::WithParamInterface<SetupChoice> {};

TEST_P(SetupChoiceTest, SetupInstallsAndDoesWhatIsChecked) {
  const SetupChoice& choice = GetParam();
  RecordingInstallDialog dialog(setupProgram_);
  // Shown first, so that being invisible afterwards proves that SETUP closed the dialog.
  dialog.show();
  dialog.CheckBox1->setChecked(choice.shortcut);
  dialog.CheckBox2->setChecked(choice.verb);
  dialog.CheckBox3->setChecked(choice.deleteSetup);
  PressSetup(dialog);

  EXPECT_TRUE(dialog.messages.isEmpty());
  EXPECT_TRUE(SetupCompleted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ReadAll(InstallationTarget()), QByteArray(kSetupScript));
  EXPECT_TRUE(QFileInfo(InstallationTarget()).isExecutable());
  EXPECT_EQ(Record(InstallerRecordName), setupProgram_);
  EXPECT_EQ(Record(PathRecordName), InstallationTarget());
  // An unchecked box is recorded as 0 instead of being left out, so the choice is on record either
  // way.
  EXPECT_EQ(Record(DeleteSetupRecordName), choice.deleteSetup ? QStringLiteral("1") : QStringLiteral("0"));

  ExpectEntryStartingTheInstalledCopy(ShortcutEntry(), "ShortCut", choice.shortcut);
  ExpectEntryStartingTheInstalledCopy(VerbEntry(), "Reg_MACHINE", choice.verb);
}

// Each box is cleared once on its own and once together with the others, which shows that none of
// them affects what another one does.
INSTANTIATE_TEST_SUITE_P(Table, SetupChoiceTest,
                         testing::Values(SetupChoice{"Everything", true, true, true},
                                         SetupChoice{"NoShortcut", false, true, true},
                                         SetupChoice{"NoVerb", true, false, true},
                                         SetupChoice{"KeepSetupFile", true, true, false},
                                         SetupChoice{"Nothing", false, false, false}),
                         [](const testing::TestParamInfo<SetupChoice>& info) { return std::string(info.param.name); });

TEST_F(InstallerDialogTest, FailedCopyShowsTheSystemsTextAndKeepsTheDialogOpen) {
  // A plain file where the folder belongs makes the copy fail with ENOTDIR, whose system text is
  // the message expected below.
  ASSERT_TRUE(WriteAll(InstallationFolder(), "a file where the folder should be"));
  RecordingInstallDialog dialog(setupProgram_);
  dialog.show();
  PressSetup(dialog);
  EXPECT_EQ(dialog.messages, QStringList{QStringLiteral("Not a directory")});
  EXPECT_TRUE(dialog.isVisible());
  // Removing the obstacle clears the way for the checks here and also for the second press of
  // SETUP.
  ASSERT_TRUE(QFile::remove(InstallationFolder()));
  ExpectNothingWritten();

  // Once the cause is gone, SETUP may be pressed again.
  PressSetup(dialog);
  // Still the one message from the first try; the second press added none.
  EXPECT_EQ(dialog.messages.size(), 1);
  EXPECT_TRUE(SetupCompleted);
  EXPECT_TRUE(QFileInfo::exists(InstallationTarget()));
}

TEST_F(InstallerDialogTest, ClosingWithoutSetupWritesNothing) {
  RecordingInstallDialog dialog(setupProgram_);
  dialog.show();
  ASSERT_TRUE(dialog.close());
  // The same result as a cancelled dialog, so a caller can tell it from a completed setup.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ExpectNothingWritten();
}

TEST_F(InstallerDialogTest, EscapeClosesWithoutSetup) {
  RecordingInstallDialog dialog(setupProgram_);
  dialog.show();
  // QDialog takes Escape as a rejection.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  ExpectNothingWritten();
}

TEST_F(InstallerDialogTest, EnterPressesSetup) {
  RecordingInstallDialog dialog(setupProgram_);
  dialog.show();
  // The key goes to the dialog itself, which passes Return on to its default button, SETUP.
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_TRUE(SetupCompleted);
}

// The whole run of a copy started elsewhere: the dialog, SETUP, the
// installed copy started; then the installed copy's first start deletes
// the setup program file.
TEST_F(InstallerDialogTest, SetupRunStartsTheInstalledCopyWhichDeletesTheSetupFile) {
  // Sets the hook through which CheckInstallation opens the real dialog.
  InstallRunInstallerHook();
  // Queued beforehand because the modal dialog blocks inside CheckInstallation. The timer fires
  // once the dialog's own event loop runs, and by then the dialog is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TfInstall*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
  });
  bool released = false;
  EXPECT_FALSE(CheckInstallation([&] { released = true; }, setupProgram_));
  EXPECT_TRUE(released);
  EXPECT_TRUE(SetupCompleted);
  const QString started = StartedMark(InstallationTarget());
  // The installed copy runs as a process of its own, so its mark may take a while; qWait keeps
  // this program's events going meanwhile.
  QDeadlineTimer deadline(10000);
  while (!QFileInfo::exists(started) && !deadline.hasExpired()) QTest::qWait(10);
  EXPECT_TRUE(QFileInfo::exists(started));

  // Plays the installed copy's first start within this process. CheckBox3 was left checked, so the
  // records ask for the setup file's deletion.
  EXPECT_TRUE(CheckInstallation([] {}, InstallationTarget()));
  EXPECT_FALSE(QFileInfo::exists(setupProgram_));
  EXPECT_EQ(Record(InstallerRecordName), QString());
  EXPECT_EQ(Record(DeleteSetupRecordName), QString());
  // Only the two records about the setup file are cleared; the installed path stays on record.
  EXPECT_EQ(Record(PathRecordName), InstallationTarget());
}

// Run by the test "InstallerWithoutWavType" in an environment whose
// shared-mime-info knows no types.
TEST_F(InstallerDialogTest, WithoutAWavTypeTheVerbIsUncheckedAndRegistersNothing) {
  // Skipped in an ordinary environment, where the .wav type is known and the assertion below would
  // fail.
  if (!qEnvironmentVariableIsSet("RUVOWF_TEST_WITHOUT_WAV_TYPE")) GTEST_SKIP() << "needs an empty MIME database";
  ASSERT_FALSE(SystemKnowsWav());
  RecordingInstallDialog dialog(setupProgram_);
  EXPECT_FALSE(dialog.CheckBox2->isChecked());
  // Checking the box by hand must not help: without a type there is nothing to register the verb
  // for, yet the rest of the setup completes.
  dialog.CheckBox2->setChecked(true);
  PressSetup(dialog);
  EXPECT_TRUE(SetupCompleted);
  EXPECT_FALSE(QFileInfo::exists(VerbEntry()));
  EXPECT_EQ(Record("Reg_MACHINE"), QString());
}

}  // namespace
