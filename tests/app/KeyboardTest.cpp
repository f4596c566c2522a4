// The window without a mouse: Tab reaches the bar, each slider and the
// filter switch; keys move them; a screen reader, through Qt's
// accessibility interface, hears each control's name and value.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "MyHSlide.h"
#include "PictureTray.h"
#include "TSeekBar.h"
#include "TSpectrumView.h"
#include "WindowTestSupport.h"

namespace {

class KeyboardTest : public WindowTest {
 protected:
  // QApplication::focusWidget() is null while no window of the program is active, so the tests may
  // not send keys before activation is confirmed.
  WindowDriver& CreateActiveWindow() {
    WindowDriver& w = CreateWindow();
    w.Window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w.Window()));
    return w;
  }

  // Returns what a screen reader would be told. A control without an accessible interface gives
  // "(nothing)", which makes a comparison fail readably instead of crashing.
  static QString Said(QWidget* control, QAccessible::Text what) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(what) : QStringLiteral("(nothing)");
  }
};

// A key and the position expected after it. Moves are cumulative: each one starts where the one
// before left the slider.
struct KeyMove {
  Qt::Key Key;
  int Position;
};

TEST_F(KeyboardTest, TabReachesEachSliderAndKeysMoveItWhileAScreenReaderHearsNameAndValue) {
  WindowDriver& w = CreateActiveWindow();
  // Focus starts on the bar, so one Tab per case leads to the next slider; the order of the cases
  // is thus part of what is tested.
  w.View().ProgressBar1->setFocus();
  struct SliderCase {
    TMyVSlide* Slider;
    QLabel* Readout;
    QString Name;
    std::vector<KeyMove> Moves;
  };
  // Up and Page Up lower the position, Down and Page Down raise it. On TrackBar1 Page Down goes
  // from 49 to 59, a step of 10; on TrackBar2 Down goes from 25 to 50, and Page Up from there to
  // 0.
  const std::vector<SliderCase> cases = {
      {w.View().TrackBar1,
       w.View().L1,
       QStringLiteral("入力レベル"),
       {{Qt::Key_Up, 49}, {Qt::Key_PageDown, 59}, {Qt::Key_Home, 0}, {Qt::Key_End, 100}, {Qt::Key_PageUp, 90}}},
      // The amount and the balance step from detent to detent.
      {w.View().TrackBar2,
       w.View().L2,
       QStringLiteral("Tesvia Filterの量"),
       {{Qt::Key_Up, 25}, {Qt::Key_Down, 50}, {Qt::Key_PageUp, 0}, {Qt::Key_End, 100}}},
      {w.View().TrackBar3,
       w.View().L3,
       QStringLiteral("低音・高音のバランス"),
       {{Qt::Key_Up, -50}, {Qt::Key_Down, 0}, {Qt::Key_PageDown, 100}, {Qt::Key_Home, -100}}},
  };
  for (const SliderCase& c : cases) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Stops the test at once when Tab lands elsewhere, as the checks that follow would then judge
    // a slider without focus.
    ASSERT_EQ(QApplication::focusWidget(), c.Slider) << c.Name.toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.Slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), c.Name);
    for (const KeyMove& move : c.Moves) {
      QTest::keyClick(c.Slider, move.Key);
      w.Tick();  // the detents would pull a slider back between steps
      EXPECT_EQ(c.Slider->Position(), move.Position) << c.Name.toStdString() << " key " << move.Key;
      const QString readout = c.Readout->text().trimmed();
      // The spoken value has to match the visible readout; where the label is blank, "0%" is
      // expected.
      EXPECT_EQ(accessible->text(QAccessible::Value), readout.isEmpty() ? QStringLiteral("0%") : readout);
      // The numeric value is the raw position, which can differ from the spoken text: TrackBar1
      // ends at 90 while its label reads 10%.
      EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), move.Position);
    }
  }
  EXPECT_EQ(w.View().L1->text().trimmed(), QStringLiteral("10%")) << "the level followed its keys";
}

TEST_F(KeyboardTest, TheSwitchTakesTheFocusAndSpaceAndItsCommandTurnTheFilterOffAndOn) {
  WindowDriver& w = CreateActiveWindow();
  // TrackBar3 is the stop before the switch, so a single Tab must reach BlendBMP2.
  w.View().TrackBar3->setFocus();
  QTest::keyClick(w.View().TrackBar3, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w.View().BlendBMP2);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w.View().BlendBMP2);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Tesvia Filter"));
  EXPECT_TRUE(accessible->state().checked);
  QTest::keyClick(w.View().BlendBMP2, Qt::Key_Space);
  // FilterOff is the inverse of the checked state. The space key on the picture must change the
  // flag, the accessible state and the TesviaSwitch1 action together.
  EXPECT_TRUE(w.Control().FilterOff);
  EXPECT_FALSE(accessible->state().checked);
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("off"));
  EXPECT_FALSE(w.View().TesviaSwitch1->isChecked());
  EXPECT_EQ(w.View().TesviaSwitch1->shortcut(), QKeySequence(Qt::Key_F7));
  // Switches back through the action instead of the picture, to show that the change also reaches
  // the picture's spoken value.
  w.View().TesviaSwitch1->trigger();
  EXPECT_FALSE(w.Control().FilterOff);
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("on"));
}

// The mark shows focus the keyboard moved, in the skin's amber; the mouse
// sees the window as ever.
TEST_F(KeyboardTest, FocusThatTabMovedIsMarkedAndOnlyThat) {
  WindowDriver& w = CreateActiveWindow();
  const QRgb amber = qRgb(0xFF, 0xB8, 0x4A);
  // Samples the leftmost pixel at half height from a fresh rendering of the control, a point that
  // the focus mark covers when it is drawn.
  const auto edge = [&](QWidget* control) { return control->grab().toImage().pixel(0, control->height() / 2); };
  // The reason passed here stands in for a click; the control has focus but must not show the
  // mark.
  w.View().TrackBar1->setFocus(Qt::MouseFocusReason);
  EXPECT_NE(edge(w.View().TrackBar1), amber);
  QTest::keyClick(w.View().TrackBar1, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w.View().TrackBar2);
  EXPECT_EQ(edge(w.View().TrackBar2), amber);
  EXPECT_NE(edge(w.View().TrackBar1), amber) << "gone with the focus";
}

TEST_F(KeyboardTest, TabGoesAlongTheWindowFromTheBarToTheButtons) {
  WindowDriver& w = CreateActiveWindow();
  w.View().ProgressBar1->setFocus();
  std::vector<QWidget*> visited;
  // Records where each of five Tabs lands and compares the whole path at the end, so a failure
  // shows the complete order and not just the first wrong stop.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget());
  }
  // Rewind and Stop are disabled without a file: Play is the first button.
  const std::vector<QWidget*> along = {w.View().TrackBar1, w.View().TrackBar2, w.View().TrackBar3, w.View().BlendBMP2,
                                       w.View().Play2};
  EXPECT_EQ(visited, along);
  EXPECT_EQ(Said(w.View().ProgressBar1, QAccessible::Name), QStringLiteral("再生位置"));
  EXPECT_EQ(Said(w.View().Spectrum1, QAccessible::Name), QStringLiteral("FFT表示"));
}

}  // namespace
