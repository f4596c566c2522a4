/*
 * Drives TMyVSlide in an offscreen window with simulated mouse input and checks its position, knob
 * offset, cursor, notifications and drawn pixels. The fixture's Configure sets up the slider,
 * optionally with a picture tray as its knob, and shows the window; the tests then move, press and
 * release at heights given in the slider's own pixels. The define has to stand before the QTest
 * include: it sends the mouse events through the window system layer instead of straight to the
 * widget.
 */
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "FilterControl.h"
#include "MyHSlide.h"
#include "PlainControls.h"
#include "PictureTray.h"
#include "TestSupport.h"

namespace {

constexpr QRgb kBackground = qRgb(0x30, 0x60, 0x30);
constexpr QRgb kKnobBody = qRgb(255, 255, 255);  // the transparent colour
constexpr QRgb kAnchorColor = qRgb(255, 0, 0);
constexpr QRgb kCornerColor = qRgb(0, 0, 255);
// The middle of the 30 pixel wide slider.
constexpr int kPointerX = 15;

// A 25 x 14 knob picture, white (left out) with a red anchor pixel at (12, 5)
// and a blue top-left corner.
QImage KnobImage(int height = 14) {
  // The bottom-left pixel stays white, which makes white the transparent colour. The height must
  // be at least 6 for the anchor pixel to fit.
  QImage image = FilledImage(25, height, kKnobBody);
  image.setPixel(12, 5, kAnchorColor);
  image.setPixel(0, 0, kCornerColor);
  return image;
}

// A slider laid out as the window's: 30 x 217, knobWidth 14, so the travel
// is 202.
class VSlideTest : public testing::Test {
 protected:
  void Configure(int min, int max, int position, bool withTray) {
    slider->setGeometry(40, 100, 30, 217);
    slider->SetKnobWidth(14);
    if (withTray) {
      LoadBmp(tray->Picture(), KnobImage());
      tray->SetX(12);
      tray->SetY(5);
      tray->SetTransparent(true);
      // Applies the transparent flag to the graphic, which was loaded directly into the picture.
      tray->Loaded();
      slider->SetKnobImage(tray);
    }
    // The range comes before the position, which is clamped to it: a start at -100 would otherwise
    // end at the default Min of 0.
    slider->SetMax(max);
    slider->SetMin(min);
    slider->SetPosition(position);
    // Places the knob for the new range and subscribes the slider to the tray's picture.
    slider->Loaded();
    // Set after the setup, so that the count starts with the test's own changes.
    slider->SetOnChange([this](QObject* sender) {
      EXPECT_EQ(sender, slider);
      ++changes;
    });
    window.ShowAndWait();
  }

  void MoveTo(int y) { QTest::mouseMove(slider, QPoint(kPointerX, y)); }
  void Press(int y) { QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(kPointerX, y)); }
  void Release(int y) { QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(kPointerX, y)); }
  QRgb Pixel(int x, int y) { return window.PixelOf(window.Snapshot(), slider, x, y); }

  // Declared first because the tray and the slider are constructed with its address.
  ColoredWindow window{kBackground, 120, 600};
  TPictureTray* tray = new TPictureTray(&window);
  TMyVSlide* slider = new TMyVSlide(&window);
  int changes = 0;
};

TEST(VSlideDefaultsTest, StartsAsCreated) {
  TMyVSlide slider;
  EXPECT_EQ(slider.knobWidth(), 12);
  EXPECT_EQ(slider.Min(), 0);
  EXPECT_EQ(slider.Max(), 100);
  EXPECT_EQ(slider.Position(), 0);
  EXPECT_EQ(slider.size(), QSize(30, 100));
  // Height less knob width less one: 100 - 12 - 1.
  EXPECT_EQ(slider.Travel(), 87);
  EXPECT_EQ(slider.knobImage(), nullptr);
  EXPECT_FALSE(slider.Dragging());
  EXPECT_FALSE(slider.testAttribute(Qt::WA_NativeWindow));
}

TEST_F(VSlideTest, WindowLayoutPlacesTheKnob) {
  Configure(0, 100, 50, true);
  // 217 - 14 - 1. The spare pixel keeps the knob's bottom edge inside: at offset 202 it lies at
  // 216, the last row.
  EXPECT_EQ(slider->Travel(), 202);
  EXPECT_EQ(slider->KnobOffset(), 101);
  slider->SetPosition(100);
  EXPECT_EQ(slider->KnobOffset(), 202);
}

TEST_F(VSlideTest, BalanceCentreIsInTheMiddle) {
  Configure(-100, 100, 0, true);
  EXPECT_EQ(slider->KnobOffset(), 101);
}

TEST_F(VSlideTest, RangeChangesMoveTheKnobOnlyAtTheNextPositionChange) {
  Configure(0, 100, 50, false);
  slider->SetMin(-100);
  // The new range would put position 50 at 150 * 202 / 200 = 151, but the knob has not been placed
  // anew.
  EXPECT_EQ(slider->KnobOffset(), 101);
  slider->SetPosition(100);
  EXPECT_EQ(slider->KnobOffset(), 202);
  slider->SetMax(300);
  slider->Loaded();
  // Loaded places the knob without a position change: 200 * 202 / 400 = 101.
  EXPECT_EQ(slider->KnobOffset(), 101);
}

TEST_F(VSlideTest, PositionClampsAndNotifiesOnlyRealChanges) {
  Configure(0, 100, 50, false);
  slider->SetPosition(150);
  EXPECT_EQ(slider->Position(), 100);
  EXPECT_EQ(changes, 1);
  // The clamped value is what gets compared: 150 becomes 100 again, which is no change.
  slider->SetPosition(150);
  slider->SetPosition(100);
  EXPECT_EQ(changes, 1);
  slider->SetPosition(-5);
  EXPECT_EQ(slider->Position(), 0);
  EXPECT_EQ(changes, 2);
}

TEST_F(VSlideTest, PositionChangeRepaints) {
  Configure(0, 100, 50, true);
  PaintCounter paints(slider);
  SettlePaints(paints);
  slider->SetPosition(50);
  // Repaints are delivered through the event loop, so it has to run before their absence means
  // anything.
  QTest::qWait(20);
  EXPECT_EQ(paints.paints, 0);
  slider->SetPosition(70);
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints.paints > 0; }, 1000));
}

TEST_F(VSlideTest, OnChangeRunsBeforeTheKnobMoves) {
  Configure(0, 100, 50, false);
  // An offset of -1 would show that the handler was never called.
  int offsetSeen = -1;
  slider->SetOnChange([&](QObject*) { offsetSeen = slider->KnobOffset(); });
  slider->SetPosition(0);
  // A handler that reads the knob offset still gets the old place, here that of position 50.
  EXPECT_EQ(offsetSeen, 101);
  EXPECT_EQ(slider->KnobOffset(), 0);
}

TEST_F(VSlideTest, WorksThroughTheSliderInterface) {
  Configure(-100, 100, 0, false);
  SliderControl& control = *slider;
  int calls = 0;
  // The interface's callback takes no sender, unlike the slider's own.
  control.SetOnChange([&] { ++calls; });
  control.SetPosition(-300);
  control.SetPosition(-100);
  EXPECT_EQ(control.Position(), -100);
  EXPECT_EQ(control.Min(), -100);
  EXPECT_EQ(control.Max(), 100);
  EXPECT_EQ(calls, 1);
}

// Press on the knob after a move over it, move, release.
struct DragCase {
  // One drag. Heights are relative to the slider and moveY may lie outside it. In "Partway" the
  // grab is 7 pixels below the knob's top, so a move to 128 puts the top at 121, and 121 * 100 /
  // 202 = 59.9 gives 59. In "WithinOneStep" a top of 102 gives 50.49, still 50, so nothing is
  // notified.
  const char* name;
  int min, max, start;
  int pressY, moveY;
  int expected;
  int expectedChanges;
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class VSlideDragTest : public VSlideTest, public testing::WithParamInterface<DragCase> {};

TEST_P(VSlideDragTest, DragMovesThePosition) {
  const DragCase& c = GetParam();
  Configure(c.min, c.max, c.start, true);
  // A press takes hold only after a move over the knob. Both points lie inside it: 105 and 108 for
  // a knob at 101, 4 and 7 for one at 0.
  MoveTo(c.pressY - 3);
  MoveTo(c.pressY);
  ASSERT_EQ(slider->cursor().shape(), Qt::SplitVCursor);
  Press(c.pressY);
  EXPECT_TRUE(slider->Dragging());
  MoveTo(c.moveY);
  EXPECT_TRUE(slider->Dragging());
  // Dragging drops the hover state, and the split cursor with it.
  EXPECT_NE(slider->cursor().shape(), Qt::SplitVCursor);
  Release(c.moveY);
  EXPECT_FALSE(slider->Dragging());
  EXPECT_EQ(slider->Position(), c.expected);
  EXPECT_EQ(changes, c.expectedChanges);
  // The knob ends where its whole-number position belongs, not where the pointer left it:
  // "Partway" drags the top to 121, but position 59 puts it at 119.
  EXPECT_EQ(slider->KnobOffset(), TMySlideBase::KnobOffsetFor(c.expected, c.min, c.max, 202));
}

// The knob of a 0..100 slider at 50 spans 101..115; a press at 108 grabs it
// 7 pixels below its top.
INSTANTIATE_TEST_SUITE_P(
    Drags, VSlideDragTest,
    testing::Values(DragCase{"ToTheTop", 0, 100, 50, 108, 8, 0, 1},
                    DragCase{"ToTheBottom", 0, 100, 50, 108, 209, 100, 1},
                    DragCase{"Partway", 0, 100, 50, 108, 128, 59, 1},
                    DragCase{"WithinOneStep", 0, 100, 50, 108, 109, 50, 0},
                    DragCase{"AboveTheControl", 0, 100, 50, 108, -50, 0, 1},
                    DragCase{"BelowTheControl", 0, 100, 50, 108, 400, 100, 1},
                    DragCase{"BalanceOnePixelFromTheTopStaysAtMin", -100, 100, -100, 7, 8, -100, 0},
                    DragCase{"BalanceJustBelowTheCentre", -100, 100, 0, 108, 110, 1, 1},
                    DragCase{"BalanceAboveTheControl", -100, 100, 0, 108, -60, -100, 1}),
    [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(VSlideTest, PressOffTheKnobDoesNothing) {
  Configure(0, 100, 50, true);
  MoveTo(50);
  // The knob spans 101 to 115, so this press lands above it and the move to 150 drags nothing.
  Press(50);
  EXPECT_FALSE(slider->Dragging());
  MoveTo(150);
  Release(150);
  EXPECT_EQ(slider->Position(), 50);
  EXPECT_EQ(slider->KnobOffset(), 101);
  EXPECT_EQ(changes, 0);
}

TEST_F(VSlideTest, NewDragNeedsAMoveOverTheKnob) {
  Configure(0, 100, 50, true);
  MoveTo(108);
  Press(108);
  MoveTo(128);
  Release(128);
  ASSERT_EQ(slider->Position(), 59);
  // The pointer still rests on the knob, but hover was dropped while dragging.
  Press(128);
  // At position 59 the knob spans 119 to 133, so being inside it is not enough for a press at 128.
  EXPECT_FALSE(slider->Dragging());
  Release(128);
  // One pixel is enough: a move inside the knob brings the hover back.
  MoveTo(127);
  Press(127);
  EXPECT_TRUE(slider->Dragging());
  Release(127);
}

struct HoverCase {
  int y;
  bool hover;
};

void PrintTo(const HoverCase& c, std::ostream* out) { *out << "pointer at " << c.y; }

class VSlideHoverTest : public VSlideTest, public testing::WithParamInterface<HoverCase> {};

TEST_P(VSlideHoverTest, HoverNeedsThePointerStrictlyInsideTheKnob) {
  Configure(0, 100, 50, true);
  // Starts off the knob, so that the hover checked next comes from the second move.
  MoveTo(30);
  MoveTo(GetParam().y);
  EXPECT_EQ(slider->cursor().shape(), GetParam().hover ? Qt::SplitVCursor : Qt::ArrowCursor);
  Press(GetParam().y);
  EXPECT_EQ(slider->Dragging(), GetParam().hover);
  Release(GetParam().y);
}

// Takes both sides of each edge of the knob at 101 to 115; the edge rows themselves do not count
// as inside.
INSTANTIATE_TEST_SUITE_P(KnobEdges, VSlideHoverTest,
                         testing::Values(HoverCase{100, false}, HoverCase{101, false}, HoverCase{102, true},
                                         HoverCase{114, true}, HoverCase{115, false}),
                         [](const testing::TestParamInfo<HoverCase>& info) {
                           return "Y" + std::to_string(info.param.y);
                         });

struct KnobHeightCase {
  // Zero leaves the tray without a picture.
  int pictureHeight;
  int expectedKnobWidth;
};

void PrintTo(const KnobHeightCase& c, std::ostream* out) { *out << "picture " << c.pictureHeight << " high"; }

class VSlideKnobHeightTest : public testing::TestWithParam<KnobHeightCase> {};

// The knob width is measured along the travel, so the picture's height is what counts. A height of
// 20 raises 14 to 20 and shortens the travel to 196; a smaller picture leaves the 14 alone.
TEST_P(VSlideKnobHeightTest, TallerPictureRaisesTheKnobWidth) {
  TPictureTray tray;
  if (GetParam().pictureHeight > 0) LoadBmp(tray.Picture(), KnobImage(GetParam().pictureHeight));
  TMyVSlide slider;
  slider.resize(30, 217);
  slider.SetKnobWidth(14);
  slider.SetKnobImage(&tray);
  EXPECT_EQ(slider.knobWidth(), GetParam().expectedKnobWidth);
  EXPECT_EQ(slider.Travel(), 217 - GetParam().expectedKnobWidth - 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, VSlideKnobHeightTest,
                         testing::Values(KnobHeightCase{20, 20}, KnobHeightCase{10, 14}, KnobHeightCase{14, 14},
                                         KnobHeightCase{0, 14}),
                         [](const testing::TestParamInfo<KnobHeightCase>& info) {
                           return "Picture" + std::to_string(info.param.pictureHeight) + "High";
                         });

TEST_F(VSlideTest, DrawsTheTrayPictureWithItsAnchorOnTheKnobCentre) {
  Configure(0, 100, 50, true);
  // Left edge at 30 / 2 - 12 = 3, top at 101 + 14 / 2 - 5 = 103.
  const QImage shot = window.Snapshot();
  // The tray's anchor (12, 5) names the picture point that is laid on the knob's centre, (15,
  // 108), and the red pixel is at that point.
  EXPECT_EQ(window.PixelOf(shot, slider, 15, 108), kAnchorColor);
  EXPECT_EQ(window.PixelOf(shot, slider, 3, 103), kCornerColor);
  EXPECT_EQ(window.PixelOf(shot, slider, 10, 110), kBackground);  // white is left out
  EXPECT_TRUE(tray->Transparent());
}

TEST_F(VSlideTest, TrayAnchorWriteRepaintsTheSubscribedSlider) {
  Configure(0, 100, 50, true);
  auto* other = new TMyVSlide(&window);
  other->setGeometry(0, 100, 30, 217);
  other->SetKnobImage(tray);
  other->Loaded();  // subscribes last
  other->show();
  PaintCounter sliderPaints(slider);
  PaintCounter otherPaints(other);
  SettlePaints(sliderPaints);
  SettlePaints(otherPaints);

  tray->SetX(13);
  EXPECT_TRUE(QTest::qWaitFor([&] { return otherPaints.paints > 0; }, 1000));
  // The picture has one subscriber at a time, so the later slider took the place of this one,
  // although both show the same tray.
  EXPECT_EQ(sliderPaints.paints, 0);

  // Subscribes this slider again, now in place of the other.
  slider->Loaded();
  tray->SetX(11);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sliderPaints.paints > 0; }, 1000));
  // With the anchor at 11 the picture's left edge is at 15 - 11 = 4, so the red pixel in its
  // column 12 shows at 16.
  EXPECT_EQ(window.PixelOf(window.Snapshot(), slider, 15 + 1, 108), kAnchorColor);
}

TEST_F(VSlideTest, DestroyedSliderLeavesTheTrayUsable) {
  Configure(0, 100, 50, true);
  // Qt takes a deleted child out of its parent, so the window does not delete it a second time.
  delete slider;
  slider = nullptr;
  tray->SetX(3);  // must not reach the destroyed slider
  EXPECT_FALSE(tray->Picture().IsSubscribed(nullptr));
}

TEST_F(VSlideTest, RemovingTheTrayLeavesTheArrow) {
  Configure(0, 100, 50, true);
  delete tray;
  tray = nullptr;
  // The slider lets go of a destroyed tray by itself and draws an arrow in place of the picture.
  EXPECT_EQ(slider->knobImage(), nullptr);
  // The arrow through (1, 108), (7, 101), (29, 101), (29, 115), (7, 115).
  const QImage shot = window.Snapshot();
  const QRgb black = qRgb(0, 0, 0);
  const QRgb lightGrey = qRgb(0xC0, 0xC0, 0xC0);
  EXPECT_EQ(window.PixelOf(shot, slider, 20, 101), black);
  // The bottom line lies on 101 + 14, one row past the knob's 14 rows.
  EXPECT_EQ(window.PixelOf(shot, slider, 20, 115), black);
  EXPECT_EQ(window.PixelOf(shot, slider, 29, 108), black);
  EXPECT_EQ(window.PixelOf(shot, slider, 1, 108), black);
  EXPECT_EQ(window.PixelOf(shot, slider, 20, 108), lightGrey);
  EXPECT_EQ(window.PixelOf(shot, slider, 0, 108), kBackground);
  EXPECT_EQ(window.PixelOf(shot, slider, 20, 100), kBackground);
  EXPECT_EQ(window.PixelOf(shot, slider, 20, 116), kBackground);
  // The slanted edge from (1, 108) to (7, 101) passes column 2 at about row 107.
  EXPECT_EQ(window.PixelOf(shot, slider, 2, 102), kBackground);  // above the arrow's slanted edge
}

TEST_F(VSlideTest, CanResizeNeedsAWidthAboveTheKnobWidth) {
  Configure(0, 100, 50, false);
  // A width equal to the knob width is refused and the old size stays; 15 is the smallest width
  // accepted here.
  slider->SetBounds(40, 100, 14, 217);
  EXPECT_EQ(slider->width(), 30);
  slider->SetBounds(40, 100, 15, 200);
  EXPECT_EQ(slider->size(), QSize(15, 200));
  // The handler can veto a size by clearing `resize`. The width of 30 would be accepted, but the
  // height of 100 is not, and neither is applied.
  slider->OnCanResize = [](QObject*, int&, int& newHeight, bool& resize) { resize = newHeight > 150; };
  slider->SetBounds(40, 100, 30, 100);
  EXPECT_EQ(slider->size(), QSize(15, 200));
}

TEST_F(VSlideTest, DraggingFeedsTheFilterControl) {
  Configure(0, 100, 50, true);
  PlainLabel levelLabel;
  FilterControl control;
  // Just one slider and its label are bound; the other places stay null.
  control.Bind({slider, nullptr, nullptr, &levelLabel, nullptr, nullptr});
  MoveTo(108);
  Press(108);
  // The knob's top would be at -7, which gives -3 and is clamped to 0.
  MoveTo(0);
  Release(0);
  EXPECT_EQ(slider->Position(), 0);
  // The top of the slider, position 0, stands for the full level of 1.0.
  EXPECT_EQ(levelLabel.Text(), FilterControl::LevelText(1.0));
}

}  // namespace
