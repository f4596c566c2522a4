// The menu commands beside playback and conversion: output channels,
// Reset Setting, the filter switch, the right-click verb, help, the home
// page and the about box.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Installation.h"
#include "MyHSlide.h"
#include "Registry.h"
#include "Settings.h"
#include "WindowTestSupport.h"
#include "rvfDlg.h"

namespace {

using MenuCommandsTest = WindowTest;

// Both keys are read back straight after each trigger while the window is still open, so a choice
// saved later, such as on closing, would fail. Choosing one channel must also write 0 for the
// other.
TEST_F(MenuCommandsTest, ChannelChoiceIsSavedAtOnce) {
  WindowDriver& w = CreateWindow();
  w.View().mono1->trigger();
  EXPECT_TRUE(w.View().mono1->isChecked());
  EXPECT_FALSE(w.View().Stereo2->isChecked());
  EXPECT_EQ(ReadSetting(QStringLiteral("@mono1")), QStringLiteral("1"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@Stereo2")), QStringLiteral("0"));
  w.View().Stereo2->trigger();
  EXPECT_EQ(ReadSetting(QStringLiteral("@mono1")), QStringLiteral("0"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@Stereo2")), QStringLiteral("1"));
}

// The sliders are moved away from 50, 50 and 0 and the filter is switched off first; otherwise the
// checks would pass even if N9 did nothing.
TEST_F(MenuCommandsTest, ResetSettingCentresTheSlidersAndSwitchesTheFilterOn) {
  WindowDriver& w = CreateWindow();
  w.View().TrackBar1->SetPosition(3);
  w.View().TrackBar2->SetPosition(90);
  w.View().TrackBar3->SetPosition(-70);
  w.BlendBMP2Click();
  w.View().N9->trigger();
  EXPECT_EQ(w.View().TrackBar1->Position(), 50);
  EXPECT_EQ(w.View().TrackBar2->Position(), 50);
  EXPECT_EQ(w.View().TrackBar3->Position(), 0);
  EXPECT_FALSE(w.Control().FilterOff);
  // The captions must follow the reset positions. The leading spaces are part of the text, and at
  // position 0 the third caption is a single space, not an empty string.
  EXPECT_EQ(w.View().L1->text(), QStringLiteral(" 50%"));
  EXPECT_EQ(w.View().L2->text(), QStringLiteral(" 3"));
  EXPECT_EQ(w.View().L3->text(), QStringLiteral(" "));
}

// The caption and BlendBMP2 drive the same flag. From false, two caption clicks give true and then
// false, so the click on BlendBMP2 must give true again.
TEST_F(MenuCommandsTest, ClickingTheSwitchCaptionTwiceLeavesTheFilterAsItWas) {
  WindowDriver& w = CreateWindow();
  QTest::mouseClick(w.View().Label10, Qt::LeftButton);
  EXPECT_TRUE(w.Control().FilterOff);
  QTest::mouseClick(w.View().Label10, Qt::LeftButton);
  EXPECT_FALSE(w.Control().FilterOff);
  QTest::mouseClick(w.View().BlendBMP2, Qt::LeftButton);
  EXPECT_TRUE(w.Control().FilterOff);
}

TEST_F(MenuCommandsTest, HelpOpensTheHelpFileWhenItIsThere) {
  WindowDriver& w = CreateWindow();
  // Pointing the program folder at the test's own folder makes the presence of the help file
  // depend on what the test writes there.
  w.Window().SetProgramFolder(folder_.path());
  WriteFile(QStringLiteral("ruvowf.HLP"), "help");
  w.View().ZimbaSoundforWave1->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0], QUrl::fromLocalFile(FilePath(QStringLiteral("ruvowf.HLP"))));
}

TEST_F(MenuCommandsTest, HelpOpensTheWebPageWithoutAHelpFile) {
  WindowDriver& w = CreateWindow();
  w.Window().SetProgramFolder(folder_.path());
  // The address holds a space, an ampersand and a bare percent sign, which must come out as %20,
  // %26 and %25, while the question mark and equals signs stay. The query thus remains one item: x
  // with the value "1&y=50%".
  WriteSetting(QStringLiteral("HELPWEB"), QStringLiteral("https://help.example/a b?x=1&y=50%"));
  w.View().ZimbaSoundforWave1->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0].toString(QUrl::FullyEncoded),
            QStringLiteral("https://help.example/a%20b?x=1%26y=50%25"));
}

TEST_F(MenuCommandsTest, LatestInformationOpensTheHomePageOnlyWhenThereIsOne) {
  WindowDriver& w = CreateWindow();
  w.View().N10->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0].toString(), ReadSetting(QStringLiteral("InfAdr")));
  // The count stays at 1 from the first trigger; a 2 would mean that the empty address had been
  // passed on.
  WriteSetting(QStringLiteral("InfAdr"), QString());
  w.View().N10->trigger();
  EXPECT_EQ(services_.OpenedUrls.size(), 1u);
}

TEST_F(MenuCommandsTest, AddressesOtherThanWebPagesAreNotOpened) {
  WindowDriver& w = CreateWindow();
  // The three cover a file URL, a bare path without a scheme and a script scheme.
  for (const char* address : {"file:///usr/bin/xterm", "/usr/bin/xterm", "javascript:alert(1)"}) {
    WriteSetting(QStringLiteral("InfAdr"), QString::fromLatin1(address));
    w.View().N10->trigger();
  }
  EXPECT_TRUE(services_.OpenedUrls.empty());
}

TEST_F(MenuCommandsTest, RightClickVerbIsRegisteredForTheRunningProgramAndRemovedAgain) {
  WindowDriver& w = CreateWindow();
  // The menu is not popped up here, so its signal is emitted by hand before the check mark is
  // read.
  emit w.View().Setting1->aboutToShow();
  EXPECT_FALSE(w.View().MouseRightButton1->isChecked());
  w.View().MouseRightButton1->trigger();
  const QString entry = ReadRegValue(QStringLiteral("Reg_MACHINE"));
  // The stored value is the path of the desktop entry. It is kept in a local because the value is
  // empty after removal, yet the file's absence must still be checked.
  ASSERT_FALSE(entry.isEmpty());
  QFile desktopEntry(entry);
  ASSERT_TRUE(desktopEntry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(desktopEntry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8()));
  emit w.View().Setting1->aboutToShow();
  EXPECT_TRUE(w.View().MouseRightButton1->isChecked());
  w.View().MouseRightButton1->trigger();
  EXPECT_TRUE(ReadRegValue(QStringLiteral("Reg_MACHINE")).isEmpty());
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(MenuCommandsTest, APackagedCopyLeavesTheRightClickVerbToThePackage) {
  PackageManaged = true;
  WindowDriver& w = CreateWindow();
  w.View().MouseRightButton1->trigger();
  // The flag is global, so it is put back before the first assertion that could leave the test
  // early and pass it on to later tests.
  PackageManaged = false;
  ASSERT_EQ(services_.Messages.size(), 1);
  EXPECT_TRUE(services_.Messages.front().contains(QStringLiteral("system package")))
      << services_.Messages.front().toStdString();
  EXPECT_TRUE(ReadRegValue(QStringLiteral("Reg_MACHINE")).isEmpty()) << "nothing registered";
  EXPECT_FALSE(w.View().MouseRightButton1->isChecked());
}

TEST_F(MenuCommandsTest, AboutBoxShowsTheBuildsVersion) {
  WindowDriver& w = CreateWindow();
  TDialog1 about(&w.Window());
  EXPECT_EQ(about.Label3->text(), QStringLiteral(" Ver." RUVOWF_VERSION));
  EXPECT_EQ(about.size(), QSize(300, 200));
  EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
  // The timer is armed before the command because the box is shown and dismissed within the
  // trigger call below: the zero timer fires once an event loop runs there, and without its click
  // nothing here would close the box.
  QTimer::singleShot(0, &about, [&about] {
    EXPECT_TRUE(about.isVisible());
    about.Button1->click();
  });
  w.View().ZimbaSoundforWave2->trigger();
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
