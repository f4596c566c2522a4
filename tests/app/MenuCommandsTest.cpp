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

TEST_F(MenuCommandsTest, ChannelChoiceIsSavedAtOnce) {
  TFruvowf& w = CreateWindow();
  w.mono1->trigger();
  EXPECT_TRUE(w.mono1->isChecked());
  EXPECT_FALSE(w.Stereo2->isChecked());
  EXPECT_EQ(ReadSetting(QStringLiteral("@mono1")), QStringLiteral("1"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@Stereo2")), QStringLiteral("0"));
  w.Stereo2->trigger();
  EXPECT_EQ(ReadSetting(QStringLiteral("@mono1")), QStringLiteral("0"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@Stereo2")), QStringLiteral("1"));
}

TEST_F(MenuCommandsTest, ResetSettingCentresTheSlidersAndSwitchesTheFilterOn) {
  TFruvowf& w = CreateWindow();
  w.TrackBar1->SetPosition(3);
  w.TrackBar2->SetPosition(90);
  w.TrackBar3->SetPosition(-70);
  w.BlendBMP2Click();
  w.N9->trigger();
  EXPECT_EQ(w.TrackBar1->Position(), 50);
  EXPECT_EQ(w.TrackBar2->Position(), 50);
  EXPECT_EQ(w.TrackBar3->Position(), 0);
  EXPECT_FALSE(w.Control.FilterOff);
  EXPECT_EQ(w.L1->text(), QStringLiteral(" 50%"));
  EXPECT_EQ(w.L2->text(), QStringLiteral(" 3"));
  EXPECT_EQ(w.L3->text(), QStringLiteral(" "));
}

TEST_F(MenuCommandsTest, ClickingTheSwitchCaptionTwiceLeavesTheFilterAsItWas) {
  TFruvowf& w = CreateWindow();
  QTest::mouseClick(w.Label10, Qt::LeftButton);
  EXPECT_TRUE(w.Control.FilterOff);
  QTest::mouseClick(w.Label10, Qt::LeftButton);
  EXPECT_FALSE(w.Control.FilterOff);
  QTest::mouseClick(w.BlendBMP2, Qt::LeftButton);
  EXPECT_TRUE(w.Control.FilterOff);
}

TEST_F(MenuCommandsTest, HelpOpensTheHelpFileWhenItIsThere) {
  TFruvowf& w = CreateWindow();
  w.SetProgramFolder(folder_.path());
  WriteFile(QStringLiteral("ruvowf.HLP"), "help");
  w.ZimbaSoundforWave1->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0], QUrl::fromLocalFile(FilePath(QStringLiteral("ruvowf.HLP"))));
}

TEST_F(MenuCommandsTest, HelpOpensTheWebPageWithoutAHelpFile) {
  TFruvowf& w = CreateWindow();
  w.SetProgramFolder(folder_.path());
  WriteSetting(QStringLiteral("HELPWEB"), QStringLiteral("https://help.example/a b?x=1&y=50%"));
  w.ZimbaSoundforWave1->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0].toString(QUrl::FullyEncoded),
            QStringLiteral("https://help.example/a%20b?x=1%26y=50%25"));
}

TEST_F(MenuCommandsTest, LatestInformationOpensTheHomePageOnlyWhenThereIsOne) {
  TFruvowf& w = CreateWindow();
  w.N10->trigger();
  ASSERT_EQ(services_.OpenedUrls.size(), 1u);
  EXPECT_EQ(services_.OpenedUrls[0].toString(), ReadSetting(QStringLiteral("InfAdr")));
  WriteSetting(QStringLiteral("InfAdr"), QString());
  w.N10->trigger();
  EXPECT_EQ(services_.OpenedUrls.size(), 1u);
}

TEST_F(MenuCommandsTest, AddressesOtherThanWebPagesAreNotOpened) {
  TFruvowf& w = CreateWindow();
  for (const char* address : {"file:///usr/bin/xterm", "/usr/bin/xterm", "javascript:alert(1)"}) {
    WriteSetting(QStringLiteral("InfAdr"), QString::fromLatin1(address));
    w.N10->trigger();
  }
  EXPECT_TRUE(services_.OpenedUrls.empty());
}

TEST_F(MenuCommandsTest, RightClickVerbIsRegisteredForTheRunningProgramAndRemovedAgain) {
  TFruvowf& w = CreateWindow();
  emit w.Setting1->aboutToShow();
  EXPECT_FALSE(w.MouseRightButton1->isChecked());
  w.MouseRightButton1->trigger();
  const QString entry = ReadRegValue(QStringLiteral("Reg_MACHINE"));
  ASSERT_FALSE(entry.isEmpty());
  QFile desktopEntry(entry);
  ASSERT_TRUE(desktopEntry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(desktopEntry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8()));
  emit w.Setting1->aboutToShow();
  EXPECT_TRUE(w.MouseRightButton1->isChecked());
  w.MouseRightButton1->trigger();
  EXPECT_TRUE(ReadRegValue(QStringLiteral("Reg_MACHINE")).isEmpty());
  EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(MenuCommandsTest, APackagedCopyLeavesTheRightClickVerbToThePackage) {
  PackageManaged = true;
  TFruvowf& w = CreateWindow();
  w.MouseRightButton1->trigger();
  PackageManaged = false;
  ASSERT_EQ(services_.Messages.size(), 1);
  EXPECT_TRUE(services_.Messages.front().contains(QStringLiteral("system package")))
      << services_.Messages.front().toStdString();
  EXPECT_TRUE(ReadRegValue(QStringLiteral("Reg_MACHINE")).isEmpty()) << "nothing registered";
  EXPECT_FALSE(w.MouseRightButton1->isChecked());
}

TEST_F(MenuCommandsTest, AboutBoxShowsTheBuildsVersion) {
  TFruvowf& w = CreateWindow();
  TDialog1 about(&w);
  EXPECT_EQ(about.Label3->text(), QStringLiteral(" Ver." RUVOWF_VERSION));
  EXPECT_EQ(about.size(), QSize(300, 200));
  EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
  QTimer::singleShot(0, &about, [&about] {
    EXPECT_TRUE(about.isVisible());
    about.Button1->click();
  });
  w.ZimbaSoundforWave2->trigger();
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
