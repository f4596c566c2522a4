// The main window as the user meets it: what a fresh start shows, the
// components and their texts, the slider detents, the readouts, the status
// bar and the settings the window keeps.
#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "MyHSlide.h"
#include "PictureTray.h"
#include "Settings.h"
#include "SkinPictures.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "WindowTestSupport.h"

namespace {

using MainWindowTest = WindowTest;

// The action list is updated by hand first, so the enabled states are those of a window with no
// file opened. "non" is the state expected then, and the position is below zero rather than 0,
// which keeps "no file" apart from "at the beginning".
TEST_F(MainWindowTest, FreshStartIsIdleWithOnlyPlayEnabled) {
  WindowDriver& w = CreateWindow();
  w.ActionList1Update();
  EXPECT_EQ(w.State(), QStringLiteral("non"));
  EXPECT_EQ(w.View().BlendBMP1->BlendRatio(), 0);
  EXPECT_TRUE(w.View().Play->isEnabled());
  EXPECT_TRUE(w.View().Play2->isEnabled());
  EXPECT_TRUE(w.View().Play1->isEnabled());
  for (QAction* action : {w.View().Stop, w.View().Rewind, w.View().AutoLevel, w.View().Execute}) {
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  }
  // The list type is spelled out so that the buttons convert to QWidget* whatever their own
  // classes are; a bare braced list needs elements of one type.
  for (QWidget* button :
       std::initializer_list<QWidget*>{w.View().BitBtn2, w.View().BitStop, w.View().BitRewind, w.View().BitBtn1}) {
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  }
  EXPECT_LT(w.Position(), 0);
}

// The filter lamp moves 50 per tick towards its goal: from a forced 0 it goes 50, 100, and after a
// click on it 50, 0. Two ticks are therefore enough for a full change in either direction.
TEST_F(MainWindowTest, FilterLampLightsWithinTwoTicks) {
  WindowDriver& w = CreateWindow();
  // A tick from the running timer between two checks would add a step of its own and spoil the
  // exact ratios.
  w.View().Timer1->stop();  // the test ticks
  w.View().BlendBMP2->SetBlendRatio(0);
  w.Tick();
  EXPECT_EQ(w.View().BlendBMP2->BlendRatio(), 50);
  w.Tick();
  EXPECT_EQ(w.View().BlendBMP2->BlendRatio(), 100);
  w.BlendBMP2Click();
  w.Tick();
  w.Tick();
  EXPECT_EQ(w.View().BlendBMP2->BlendRatio(), 0);
}

// An overflow sets the lamp to 100 at once, and it fades by 4 a tick: after 24 ticks 100 - 24 * 4
// = 4 is left, and the 25th brings it to 0.
TEST_F(MainWindowTest, OverflowLampGoesDarkInTwentyFiveTicks) {
  WindowDriver& w = CreateWindow();
  w.View().Timer1->stop();
  w.Window().OnOverFlow();
  EXPECT_EQ(w.View().BlendBMP1->BlendRatio(), 100);
  for (int tick = 0; tick < 24; ++tick) w.Tick();
  EXPECT_EQ(w.View().BlendBMP1->BlendRatio(), 4);
  w.Tick();
  EXPECT_EQ(w.View().BlendBMP1->BlendRatio(), 0);
  // One tick past the end shows that the ratio stops at 0 and does not run on to -4.
  w.Tick();
  EXPECT_EQ(w.View().BlendBMP1->BlendRatio(), 0);
}

TEST_F(MainWindowTest, WindowHasItsCaptionAndFixedClientArea) {
  WindowDriver& w = CreateWindow();
  EXPECT_EQ(w.Window().windowTitle(), QStringLiteral("Ruvo for Wave File"));
  // The 339 is shared between the central widget and the status bar, so a change to the height of
  // one has to be taken from the other.
  EXPECT_EQ(w.Window().centralWidget()->height() + w.View().StatusBar1->height(), 339);
  EXPECT_EQ(w.Window().centralWidget()->width(), 450);
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(w.Window().minimumSize(), w.Window().maximumSize());
  EXPECT_EQ(w.Window().Image2->pixmap().size(), QSize(529, 337));
}

// Every component is found under its name, as the filter control and the
// settings find theirs.
TEST_F(MainWindowTest, ComponentsCarryTheirNames) {
  // The names are looked up at run time through findChild, which searches the whole object tree,
  // so the compiler does not notice a renamed component. A name belongs in the list of the kind it
  // is searched as: widget, action or menu.
  WindowDriver& w = CreateWindow();
  const char* const widgets[] = {"ProgressBar1", "BitRewind", "BitStop",   "Play2",   "BitBtn1", "BitBtn2",
                                 "TrackBar1",    "TrackBar2", "TrackBar3", "Bevel1",  "Bevel3",  "Bevel2",
                                 "Label1",       "Label2",    "Label11",   "Label8",  "Label5",  "Label6",
                                 "Label7",       "Label3",    "Label4",    "L1",      "L2",      "L3",
                                 "BlendBMP1",    "Label9",    "BlendBMP2", "Label10", "Panel1",  "Memo1",
                                 "StatusBar1",   "MainMenu1", "Image2",    "Bevel4",  "Bevel5"};
  // The failures do not end the loop, so one run reports every missing name.
  for (const char* name : widgets)
    EXPECT_NE(w.Window().findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  const char* const actions[] = {"Stop",         "Rewind",
                                 "Play",         "AutoLevel",
                                 "Execute",      "Open1",
                                 "Quit1",        "AutoLevel1",
                                 "Execute2",     "Stereo2",
                                 "mono1",        "Play1",
                                 "N6",           "Rewind1",
                                 "N9",           "MouseRightButton1",
                                 "ViewSpectro1", "Tesviamode11",
                                 "TesviaMode21", "ZimbaSoundforWave1",
                                 "N10",          "ZimbaSoundforWave2",
                                 "N1",           "N3",
                                 "N8",           "N4",
                                 "N11",          "N12"};
  for (const char* name : actions)
    EXPECT_NE(w.Window().findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
  for (const char* name : {"File1", "Help1", "N2", "Setting1", "Help2"}) {
    EXPECT_NE(w.Window().findChild<QMenu*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_NE(w.Window().findChild<TPictureTray*>(QStringLiteral("PictureTray1")), nullptr);
  EXPECT_NE(w.Window().findChild<QTimer*>(QStringLiteral("Timer1")), nullptr);
  // Unlike a slider that starts at 0, the balance slider is signed; the detent cases and the
  // readout test below use positions down to -100.
  EXPECT_EQ(w.Window().findChild<TMyVSlide*>(QStringLiteral("TrackBar3"))->Min(), -100);
}

struct TextCase {
  const char* Name;
  const char* Caption;  // null: not checked
  const char* Hint;     // null: not checked
};

// WindowTest supplies the window and WithParamInterface the case, so a fresh window is created for
// each component's test.
class ComponentTextTest : public WindowTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ComponentTextTest, ShowsItsCaptionAndHint) {
  WindowDriver& w = CreateWindow();
  const TextCase& c = GetParam();
  QString caption;
  QString toolTip;
  QString statusTip;
  // The kinds are tried in this order because a QMenu is a QWidget too: were the widget branch
  // asked first, a menu would be taken as a plain widget and its title never read.
  if (auto* item = w.Window().findChild<QAction*>(QString::fromLatin1(c.Name))) {
    caption = item->text();
    toolTip = item->toolTip();
    statusTip = item->statusTip();
  } else if (auto* menu = w.Window().findChild<QMenu*>(QString::fromLatin1(c.Name))) {
    caption = menu->title();
    // A menu's hint is read from the action that stands for it in the menu bar. Both values come
    // from its status tip, so for menus the tool tip comparison repeats the status tip one.
    toolTip = statusTip = menu->menuAction()->statusTip();
  } else if (auto* widget = w.Window().findChild<QWidget*>(QString::fromLatin1(c.Name))) {
    // A widget that is neither a label nor a button leaves the caption empty, so a case for one
    // should have a null Caption.
    if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
    toolTip = widget->toolTip();
    statusTip = widget->statusTip();
  } else {
    FAIL() << "no component " << c.Name;
  }
  if (c.Caption) {
    EXPECT_EQ(caption, QString::fromUtf8(c.Caption));
  }
  // One hint has to be set in two places, as the tool tip and as the status tip that the status
  // bar shows.
  if (c.Hint) {
    EXPECT_EQ(toolTip, QString::fromUtf8(c.Hint));
    EXPECT_EQ(statusTip, QString::fromUtf8(c.Hint));
  }
}

// The last argument turns a component's name into the name of its test. GoogleTest wants those
// unique and made of letters, digits and underscores, so a component can have only one case here,
// holding both its caption and its hint.
INSTANTIATE_TEST_SUITE_P(
    Skin, ComponentTextTest,
    ::testing::Values(
        TextCase{"BitRewind", "Rewind", "頭出し"}, TextCase{"BitStop", "Stop", "停止"},
        TextCase{"Play2", "Play", "再生"}, TextCase{"BitBtn1", "AutoLevel", "自動レベル"},
        TextCase{"BitBtn2", "Save", "変換"}, TextCase{"TrackBar1", nullptr, "入力レベルの調整を行います"},
        TextCase{"TrackBar2", nullptr, "Tesvia Filterの調整を行います"},
        TextCase{"TrackBar3", nullptr, "低音・高音のバランス調整を行います"},
        TextCase{"Bevel1", nullptr, "入力レベルの調整を行います"},
        TextCase{"Bevel3", nullptr, "Tesvia Filterの調整を行います"},
        TextCase{"Bevel2", nullptr, "低音・高音のバランス調整を行います"}, TextCase{"Label1", "InputLevel", nullptr},
        TextCase{"Label2", "Tesvia", nullptr}, TextCase{"Label11", "Balance", nullptr},
        TextCase{"Label8", "100", nullptr}, TextCase{"Label5", "b", nullptr}, TextCase{"Label6", "100", nullptr},
        TextCase{"Label7", "0", nullptr}, TextCase{"Label3", "Treble", nullptr}, TextCase{"Label4", "Bass", nullptr},
        TextCase{"BlendBMP1", nullptr, "Overflow"}, TextCase{"Label9", "Overflow", "Overflow"},
        TextCase{"BlendBMP2", nullptr, "Tesvia Filter ON/OFF 切り替え"},
        TextCase{"Label10", "Tesvia", "Tesvia Filter ON/OFF 切り替え"},
        TextCase{"Memo1", "Ruvo for Wave File", nullptr}, TextCase{"Bevel4", nullptr, "オーバーフロー警告ランプ"},
        TextCase{"Bevel5", nullptr, "Tesvia Filter ON/OFF 切り替え"}, TextCase{"File1", "ファイル(&F)", "ファイル"},
        TextCase{"Open1", "ファイルを開く...", "ファイルを開きます"},
        TextCase{"Quit1", "終了", "Ruvo for Wave File 終了"}, TextCase{"Help1", "変換(&C)", "変換"},
        TextCase{"AutoLevel1", "自動レベル", "Tesvia、Balance 調整値を参考に適正なInputLevelを設定します"},
        TextCase{"Execute2", "保存", "Waveファイルを保存します"},
        TextCase{"Stereo2", "ステレオ", "保存時のWaveファイルをステレオに設定します"},
        TextCase{"mono1", "モノラル", "保存時のWaveファイルをモノラルに設定します"}, TextCase{"N2", "再生(&P)", "再生"},
        TextCase{"Play1", "再生", "再生"}, TextCase{"N6", "停止", "停止"},
        TextCase{"Rewind1", "巻き戻し", "曲のはじめに戻ります"}, TextCase{"N9", "初期値へ戻す", "初期設定値へ戻します"},
        TextCase{"Setting1", "設定", "設定"},
        TextCase{"MouseRightButton1", "マウスの右クリックへ追加",
                 "マウスの右クリックへOpen Ruvo for Wave Fileコマンドを追加"},
        TextCase{"ViewSpectro1", "FFT表示", "FFT表示"},
        TextCase{"Tesviamode11", "Tesvia Filter Mode 1", "Tesvia Filter Mode 1"},
        TextCase{"TesviaMode21", "Tesvia Filter Mode 2", "Tesvia Filter Mode 2"},
        TextCase{"Help2", "ヘルプ(&H)", "ヘルプ"},
        TextCase{"ZimbaSoundforWave1", "Ruvo for Wave File\u3000ヘルプ", "ヘルプファイルを開きます"},
        TextCase{"N10", "最新情報", "Korvane（株）のホームページを開きます"},
        TextCase{"ZimbaSoundforWave2", "Ruvo for Wave Fileについて", "バージョン情報"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

struct ShortcutCase {
  const char* Name;
  QKeySequence Keys;
};

// Shortcuts are compared as key sequences and not as text, so the result does not depend on how
// the platform writes Ctrl or the function keys.
TEST_F(MainWindowTest, MenuItemsHaveTheirShortcuts) {
  WindowDriver& w = CreateWindow();
  const ShortcutCase cases[] = {
      {"Open1", QKeySequence(Qt::CTRL | Qt::Key_O)}, {"Quit1", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"AutoLevel1", QKeySequence(Qt::Key_F9)},      {"Execute2", QKeySequence(Qt::Key_F8)},
      {"Play1", QKeySequence(Qt::Key_F12)},          {"N6", QKeySequence(Qt::Key_F11)},
      {"Rewind1", QKeySequence(Qt::Key_F10)},        {"N9", QKeySequence(Qt::Key_Delete)},
      {"ViewSpectro1", QKeySequence(Qt::Key_F6)},    {"ZimbaSoundforWave1", QKeySequence(Qt::Key_F1)}};
  for (const ShortcutCase& c : cases) {
    EXPECT_EQ(w.Window().findChild<QAction*>(QString::fromLatin1(c.Name))->shortcut(), c.Keys) << c.Name;
  }
}

// ---- Slider detents ----

struct DetentCase {
  int Slider;  // 2 or 3
  int Released;
  int Snapped;
};

// One test body serves both sliders with detents; the case names the slider, the position it is
// let go at and the detent it must reach.
class DetentTest : public WindowTest, public ::testing::WithParamInterface<DetentCase> {};

TEST_P(DetentTest, ReleasedSliderSnapsWithinOneTick) {
  WindowDriver& w = CreateWindow();
  TMyVSlide* slider = GetParam().Slider == 2 ? w.View().TrackBar2 : w.View().TrackBar3;
  // Setting the position from code does not count as holding the slider, so the next tick is free
  // to snap it.
  slider->SetPosition(GetParam().Released);
  w.Tick();
  EXPECT_EQ(slider->Position(), GetParam().Snapped);
}

// Detents lie 25 apart and the nearest one wins. The cases stand on both sides of each midpoint:
// 12 goes down to 0 and 13 up to 25, as the midpoint is 12.5; 40 goes to 50, which is 10 away, and
// not to 25, which is 15 away.
INSTANTIATE_TEST_SUITE_P(Tesvia, DetentTest,
                         ::testing::Values(DetentCase{2, 0, 0}, DetentCase{2, 12, 0}, DetentCase{2, 13, 25},
                                           DetentCase{2, 37, 25}, DetentCase{2, 38, 50}, DetentCase{2, 40, 50},
                                           DetentCase{2, 62, 50}, DetentCase{2, 63, 75}, DetentCase{2, 87, 75},
                                           DetentCase{2, 88, 100}, DetentCase{2, 100, 100}));
// Detents lie 50 apart, so the midpoints are whole numbers and ties have to be decided: they go to
// the higher detent, below zero as well. So -75 becomes -50 while -76 becomes -100, and -25
// becomes 0 while 25 becomes 50.
INSTANTIATE_TEST_SUITE_P(Balance, DetentTest,
                         ::testing::Values(DetentCase{3, -100, -100}, DetentCase{3, -76, -100}, DetentCase{3, -75, -50},
                                           DetentCase{3, -26, -50}, DetentCase{3, -25, 0}, DetentCase{3, 24, 0},
                                           DetentCase{3, 25, 50}, DetentCase{3, 74, 50}, DetentCase{3, 75, 100},
                                           DetentCase{3, 100, 100}));

// The level slider has no detents. Apart from 0, the positions are chosen off the multiples of 25,
// so snapping like that of the other sliders would show.
TEST_F(MainWindowTest, LevelSliderKeepsAnyPosition) {
  WindowDriver& w = CreateWindow();
  for (const int position : {0, 13, 37, 41, 99}) {
    w.View().TrackBar1->SetPosition(position);
    w.Tick();
    EXPECT_EQ(w.View().TrackBar1->Position(), position);
  }
}

// A pointer move over `widget`, with `buttons` held.
void MovePointer(QWidget* widget, QPoint at, Qt::MouseButtons buttons) {
  // A move is not caused by a button, so the event's own button is NoButton; the buttons held go
  // in the separate argument, which is what tells a drag from a plain hover.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &move);
}

// Snapping has to wait for the release: a tick during the drag leaves the position alone, and the
// first tick after the release moves it to a multiple of 25.
TEST_F(MainWindowTest, SliderHeldByThePointerIsNotSnapped) {
  WindowDriver& w = CreateWindow();
  TMyVSlide* slider = w.View().TrackBar2;
  // The middle of the knob is worked out from the slider's own geometry, so the press lands on the
  // knob wherever the start position has put it.
  const QPoint knob(slider->width() / 2, slider->KnobOffset() + slider->knobWidth() / 2);
  MovePointer(slider, knob, Qt::NoButton);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, knob);
  ASSERT_TRUE(slider->Dragging());
  MovePointer(slider, knob + QPoint(0, 20), Qt::LeftButton);
  const int dragged = slider->Position();
  // On a detent the slider would keep its position whether it was snapped or not, and the check
  // after the tick would prove nothing.
  ASSERT_NE(dragged % 25, 0) << "choose a drag that ends between detents";
  w.Tick();
  EXPECT_EQ(slider->Position(), dragged);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, knob + QPoint(0, 20));
  w.Tick();
  EXPECT_EQ(slider->Position() % 25, 0);
}

// ---- Readouts ----

TEST_F(MainWindowTest, ReadoutsFollowTheSliders) {
  // The texts are read straight after SetPosition, with no tick and no event loop between, so the
  // readouts have to be updated within that call.
  WindowDriver& w = CreateWindow();
  EXPECT_EQ(w.View().L1->text(), QStringLiteral(" 50%"));
  EXPECT_EQ(w.View().L2->text(), QStringLiteral(" 3"));
  EXPECT_EQ(w.View().L3->text(), QStringLiteral(" "));
  // The level readout runs against the position: position 0 reads 100%. The leading blank in "
  // 50%" gives both texts the same length.
  w.View().TrackBar1->SetPosition(0);
  EXPECT_EQ(w.View().L1->text(), QStringLiteral("100%"));
  w.View().TrackBar2->SetPosition(100);
  EXPECT_EQ(w.View().L2->text(), QStringLiteral(" 1"));
  w.View().TrackBar3->SetPosition(-100);
  EXPECT_EQ(w.View().L3->text(), QStringLiteral("L -68%"));
}

// ---- Status bar ----

TEST_F(MainWindowTest, StatusTipCoversTheMessageWhileThePointerIsOverAControl) {
  // Qt tells a window about hints through status tip events: one with the text when the pointer
  // enters a control and one with an empty text when it leaves. The message has to be kept under
  // the hint, since nothing sets it again after the leave event.
  WindowDriver& w = CreateWindow();
  w.Window().SetMessageText(QStringLiteral("a message"));
  QStatusTipEvent enter(QStringLiteral("停止"));
  QCoreApplication::sendEvent(&w.Window(), &enter);
  EXPECT_EQ(w.View().StatusBar1->ShownText(0), QStringLiteral("停止"));
  // The extra parentheses matter: without them the line would declare a function named leave
  // instead of creating an event.
  QStatusTipEvent leave((QString()));
  QCoreApplication::sendEvent(&w.Window(), &leave);
  EXPECT_EQ(w.View().StatusBar1->ShownText(0), QStringLiteral("a message"));
}

// The window's own hint shows wherever the pointer rests on the window, so
// it would hide every message for as long as the pointer is there.
TEST_F(MainWindowTest, TheWindowsOwnHintNeverHidesAMessage) {
  WindowDriver& w = CreateWindow();
  // The event carries the window's own status tip, and that is what sets it apart from a control's
  // hint, which does cover a message.
  QStatusTipEvent background(w.Window().statusTip());
  QCoreApplication::sendEvent(&w.Window(), &background);
  EXPECT_EQ(w.View().StatusBar1->ShownText(0), w.Window().statusTip()) << "shown while there is no message";
  w.Window().SetMessageText(QStringLiteral("a message"));
  EXPECT_EQ(w.View().StatusBar1->ShownText(0), QStringLiteral("a message"));
  // The same event is sent again with the message already set, so both orders are covered: hint
  // before message and message before hint.
  QCoreApplication::sendEvent(&w.Window(), &background);
  EXPECT_EQ(w.View().StatusBar1->ShownText(0), QStringLiteral("a message"));
}

// A message about a file shows the file's name and the whole reason; where
// they do not fit, the name gives way in its middle, never the reason, and
// the hint holds the whole message with the path.
TEST_F(MainWindowTest, AMessageAboutAFileShowsItsNameAndTheWholeReason) {
  WindowDriver& w = CreateWindow();
  // The run of 60 equal letters gives the name a middle that can be cut, between a beginning and
  // an end that the checks below can recognise.
  const QString name = QStringLiteral("the beginning of a long name ") + QString(60, u'x') + QStringLiteral(" end.wav");
  const QString path = FilePath(name);
  const QString reason = QStringLiteral(" is not found.");
  // No file was written at this path, so opening it fails and leaves the message under test in the
  // status bar.
  EXPECT_FALSE(w.Open(path));
  TStatusBar& status = *w.View().StatusBar1;
  EXPECT_EQ(w.Message(), path + reason);
  EXPECT_EQ(status.Hint(0), path + reason);
  // Text widths depend on the font of the machine, so whether the message fits is measured with
  // the status bar's own label font and not assumed.
  const QFontMetrics metrics(status.findChild<QLabel*>()->font());
  for (const int width : {2000, 300, 120, 20}) {
    status.SetPanelWidth(0, width);
    const QString shown = status.ShownText(0);
    // The 20 pixels are a margin: the uncut text is demanded only where it is shorter than the
    // panel by more than that.
    if (metrics.horizontalAdvance(name + reason) < width - 20) {
      EXPECT_EQ(shown, name + reason) << width;
      continue;
    }
    EXPECT_TRUE(shown.endsWith(reason)) << width << ": " << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…')) << width << ": " << shown.toStdString();
    // At 20 the reason alone is wider than the panel and may take several lines, so the line count
    // is checked only from 100 up.
    if (width >= 100) {
      EXPECT_EQ(status.Lines(), 1) << width << ": only a reason wider than the panel wraps";
    }
    // From 300 up there is room to see where the cut falls: the beginning of the name and its end,
    // with an x before " end.wav", must both remain. At 120 and 20 too little of the name may be
    // left for that.
    if (width >= 300) {
      EXPECT_TRUE(shown.startsWith(QStringLiteral("the beginning"))) << shown.toStdString();
      EXPECT_TRUE(shown.endsWith(QStringLiteral("x end.wav") + reason)) << shown.toStdString();
      EXPECT_LE(metrics.horizontalAdvance(shown), width);
    }
  }
}

// A reason wider than the whole panel is not cut: it wraps, the window
// grows by the lines it takes, and shrinks back for a short message.
TEST_F(MainWindowTest, AReasonWiderThanThePanelWrapsAndTheWindowMakesRoom) {
  WindowDriver& w = CreateWindow();
  TStatusBar& status = *w.View().StatusBar1;
  // The height and the place of the controls are taken before any long message, as the values the
  // window must come back to or never leave.
  const int height = w.Window().height();
  const QRect sliders = w.View().Client()->geometry();
  const QString name = QStringLiteral("battle theme.flac");
  const QString reason =
      QStringLiteral(" is damaged or cut short: only 2.508 s of the 4.000 s it announces could be read");
  w.View().SetFileMessage(FilePath(name), reason);
  // Pending events are run before measuring, so that a change of size that waits in the event
  // queue is done by then.
  QCoreApplication::processEvents();
  EXPECT_EQ(status.Lines(), 2);
  // The wrapping shows in the line count only: the text read back has no line breaks in it and no
  // part of the name cut.
  EXPECT_EQ(status.ShownText(0), name + reason);
  EXPECT_GT(w.Window().height(), height);
  EXPECT_EQ(status.height(), w.View().StatusHeight());
  EXPECT_EQ(w.View().Client()->geometry(), sliders) << "the controls keep their places";
  w.View().SetFileMessage(FilePath(name), QStringLiteral(" is not found."));
  // The short message must undo the growth in full; a height left over would add up with each long
  // message.
  QCoreApplication::processEvents();
  EXPECT_EQ(status.Lines(), 1);
  EXPECT_EQ(w.Window().height(), height);

  // A report about no file wraps as well: a loudness goal's, with the
  // limiter's figures after it.
  const QString report = QStringLiteral("-16.0 LUFS, LRA 11.0 LU, TP -1.0 dBTP, level 100%; ") +
                         QStringLiteral("limiter -5.7 dB max, 7.2% of time; clipped in 2 blocks");
  w.Window().SetMessageText(report);
  QCoreApplication::processEvents();
  EXPECT_EQ(status.Lines(), 2);
  EXPECT_EQ(status.ShownText(0), report);
  EXPECT_GT(w.Window().height(), height);
}

TEST_F(MainWindowTest, MessagePanelSpansTheWindowButFifty) {
  WindowDriver& w = CreateWindow();
  // The resize handler is called directly, so the test does not wait for a resize event. The width
  // it starts from is that of the window with its frame, not of the client area.
  w.Window().StatusBar1Resize();
  EXPECT_EQ(w.View().StatusBar1->PanelWidth(0), w.Window().frameGeometry().width() - 50);
}

// ---- The skin ----

TEST(SkinTest, BackgroundDecodesThroughQtsJpegReader) {
  // The plugin is checked before the picture, so a run without it names the cause instead of only
  // reporting an empty image.
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"))
      << "Qt's JPEG plugin is missing: the window would show no background";
  const QImage background = SkinBackground();
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(background.size(), QSize(529, 337));
}

TEST(SkinTest, PicturesHaveTheirSizes) {
  TBlendBMP lamp;
  LoadLampPictures(lamp);
  EXPECT_EQ(lamp.size(), QSize(16, 16));
  EXPECT_TRUE(TBlendBMP::CanBlend(lamp.BMP1(), lamp.BMP2()));
  // The same object is loaded a second time: the pictures of the switch must replace both of the
  // lamp's, and its size must follow from 16 x 16 to 88 x 32.
  LoadSwitchPictures(lamp);
  EXPECT_EQ(lamp.size(), QSize(88, 32));
  EXPECT_TRUE(TBlendBMP::CanBlend(lamp.BMP1(), lamp.BMP2()));
  TPictureTray tray;
  LoadKnobPicture(tray);
  EXPECT_EQ(QSize(tray.Picture().Width(), tray.Picture().Height()), QSize(25, 14));
  EXPECT_FALSE(AboutPicture().isNull());
}

// ---- Settings ----

TEST_F(MainWindowTest, CreationWritesTheHelpAndHomePageDefaults) {
  // The settings start without these keys, and merely creating the window must store them. Of the
  // two addresses only the scheme is checked, so they can change without touching this test.
  CreateWindow();
  EXPECT_EQ(ReadSetting(QStringLiteral("HELPFILE")), QStringLiteral("ruvowf.HLP"));
  EXPECT_TRUE(ReadSetting(QStringLiteral("HELPWEB")).startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(ReadSetting(QStringLiteral("InfAdr")).startsWith(QStringLiteral("https://")));
}

TEST_F(MainWindowTest, CreationKeepsStoredAddresses) {
  // The value has to be stored before the window is created, because that is when missing keys get
  // their defaults; a key that is already there must be left as it is.
  WriteSetting(QStringLiteral("HELPWEB"), QStringLiteral("https://help.example/"));
  CreateWindow();
  EXPECT_EQ(ReadSetting(QStringLiteral("HELPWEB")), QStringLiteral("https://help.example/"));
}

TEST_F(MainWindowTest, MonauralChoiceSurvivesANewWindow) {
  WindowDriver& first = CreateWindow();
  first.View().mono1->trigger();
  // The first window must be closed before the second is created: closing writes the menu states,
  // and the second window reads them as it opens.
  CloseWindow();
  WindowDriver& second = CreateWindow();
  EXPECT_TRUE(second.View().mono1->isChecked());
  EXPECT_FALSE(second.View().Stereo2->isChecked());
}

TEST_F(MainWindowTest, NonNumericChannelSettingLeavesTheDesignState) {
  // A channel setting that is not a number is passed over without a message and stereo stays
  // chosen. A mode setting of that kind is reported instead, as a later test shows.
  WriteSetting(QStringLiteral("@mono1"), QStringLiteral("yes"));
  WindowDriver& w = CreateWindow();
  EXPECT_TRUE(w.View().Stereo2->isChecked());
  EXPECT_FALSE(w.View().mono1->isChecked());
  EXPECT_TRUE(services_.Messages.isEmpty());
}

// The two modes share one key: 0 under the name of mode 1 means that mode 2 is chosen, and there
// is no second key to consult here.
TEST_F(MainWindowTest, StoredModeZeroChoosesModeTwo) {
  WriteSetting(QStringLiteral("@Tesviamode11"), QStringLiteral("0"));
  WindowDriver& w = CreateWindow();
  EXPECT_TRUE(w.Window().TesviaMode21->isChecked());
  EXPECT_FALSE(w.Window().Tesviamode11->isChecked());
}

// Told once, when the window opens, while the user can still do something
// about it; the stored choices are read all the same.
TEST_F(MainWindowTest, SettingsThatCannotBeSavedAreSaidAtTheStartAndStillRead) {
  QFile file(SettingsFilePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file is written by hand in its stored form, one key=value to a line ended by CR LF. It
  // makes mono the choice, unlike the stereo a window starts with, so reading it leaves a visible
  // trace.
  file.write("@Stereo2=0\r\n@mono1=1\r\nHELPFILE=ruvowf.HLP\r\nHELPWEB=x\r\nInfAdr=y\r\n");
  file.close();
  // The permissions are taken away only after the contents are written and the file is closed, and
  // before the window first touches it.
  ASSERT_TRUE(QFile::setPermissions(SettingsFilePath(), QFileDevice::ReadOwner));
  WindowDriver& w = CreateWindow();
  // Exactly one message is expected, however many settings could not be saved. The assertion also
  // guards front() on the next line, which must not be called on an empty list.
  ASSERT_EQ(services_.Messages.size(), 1);
  EXPECT_EQ(services_.Messages.front(), QStringLiteral("The settings can not be saved.\n") + SettingsFilePath() +
                                            QStringLiteral(": the file is read-only"));
  EXPECT_TRUE(w.View().mono1->isChecked());
}

// The bad value is reported but does not stop the window from opening, and mode 1 stays chosen, as
// without a stored mode.
TEST_F(MainWindowTest, NonNumericModeIsReportedAndTheWindowStillOpens) {
  WriteSetting(QStringLiteral("@Tesviamode11"), QStringLiteral("two"));
  WindowDriver& w = CreateWindow();
  ASSERT_EQ(services_.Messages.size(), 1);
  EXPECT_TRUE(services_.Messages.front().contains(QStringLiteral("'two' is not a valid integer value")));
  EXPECT_TRUE(services_.Messages.front().contains(QStringLiteral("@Tesviamode11"))) << "names the key";
  EXPECT_TRUE(services_.Messages.front().contains(SettingsFilePath())) << "names the file";
  EXPECT_TRUE(w.Window().isVisible());
  EXPECT_TRUE(w.Window().Tesviamode11->isChecked());
}

// Choosing a mode changes the menu only; the check reads the file after close(). The states are
// stored as 1 and 0, so mode 2 appears as @Tesviamode11=0, the value that
// StoredModeZeroChoosesModeTwo reads back.
TEST_F(MainWindowTest, ClosingSavesTheMenuStates) {
  WindowDriver& w = CreateWindow();
  w.Window().TesviaMode21->trigger();
  w.Window().close();
  EXPECT_EQ(ReadSetting(QStringLiteral("@Tesviamode11")), QStringLiteral("0"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@Stereo2")), QStringLiteral("1"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@mono1")), QStringLiteral("0"));
  EXPECT_EQ(ReadSetting(QStringLiteral("@ViewSpectro1")), QStringLiteral("1"));
}

}  // namespace
