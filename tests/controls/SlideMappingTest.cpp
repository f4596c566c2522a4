// The slider's pixel<->value arithmetic, without any widget.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>

#include "MyHSlide.h"

namespace {

// One call of KnobOffsetFor and its result. The travel is the number of pixels the knob's top can
// move, so Max maps to the travel itself.
struct OffsetCase {
  int position, min, max, travel;
  int expected;
};

// GoogleTest finds this overload through the argument's type and prints its text in failure
// messages in place of raw bytes.
void PrintTo(const OffsetCase& c, std::ostream* out) {
  *out << "position " << c.position << " in " << c.min << ".." << c.max << ", travel " << c.travel;
}

class KnobOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(KnobOffsetTest, MapsPositionToPixels) {
  const OffsetCase& c = GetParam();
  EXPECT_EQ(TMySlideBase::KnobOffsetFor(c.position, c.min, c.max, c.travel), c.expected);
}

// The expected values are (position - min) * travel / (max - min), cut toward zero: 33 * 202 / 100
// is 66.66 and gives 66. An empty range gives 0 instead of dividing by zero. In the last case even
// max - min, 4294967295, is too large for an int.
INSTANTIATE_TEST_SUITE_P(Cases, KnobOffsetTest,
                         testing::Values(OffsetCase{0, 0, 100, 202, 0},           // Min at the top
                                         OffsetCase{50, 0, 100, 202, 101},        // the window's start
                                         OffsetCase{100, 0, 100, 202, 202},       // Max: bottom edge one above
                                         OffsetCase{33, 0, 100, 202, 66},         // 66.66 truncated
                                         OffsetCase{0, -100, 100, 202, 101},      // balance centre
                                         OffsetCase{-100, -100, 100, 202, 0},     //
                                         OffsetCase{99, -100, 100, 202, 200},     // 200.99 truncated
                                         OffsetCase{5, 0, 100, -3, 0},            // -0.15 toward zero, not -1
                                         OffsetCase{7, 7, 7, 202, 0},             // empty range
                                         OffsetCase{INT_MAX, INT_MIN, INT_MAX, 202, 202}));  // 64-bit product

struct DragCase {
  int knobTop, min, max, travel;
  // Wider than int because the result is not clamped: on a full int range a knob top outside the
  // travel leads beyond what an int holds.
  std::int64_t expected;
};

void PrintTo(const DragCase& c, std::ostream* out) {
  *out << "knob top " << c.knobTop << " in " << c.min << ".." << c.max << ", travel " << c.travel;
}

class PositionForKnobTopTest : public testing::TestWithParam<DragCase> {};

TEST_P(PositionForKnobTopTest, MapsPixelsToPositionTruncatingTowardZero) {
  const DragCase& c = GetParam();
  EXPECT_EQ(TMySlideBase::PositionForKnobTop(c.knobTop, c.min, c.max, c.travel), c.expected);
}

// The quotient is cut before min is added. A knob top of 1 gives 1 * 200 / 202 = 0.99, cut to 0,
// so the position stays -100; cutting the sum -99.01 instead would give -99. In the last case
// 4294967295 / 2 is cut to 2147483647, and adding INT_MIN gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, PositionForKnobTopTest,
                         testing::Values(DragCase{1, -100, 100, 202, -100},    // 200 / 202 truncates to 0
                                         DragCase{101, -100, 100, 202, 0},     //
                                         DragCase{102, -100, 100, 202, 0},     // 100.99
                                         DragCase{103, -100, 100, 202, 1},     // 101.98
                                         DragCase{-5, -100, 100, 202, -104},   // -4.95 toward zero, not -105
                                         DragCase{121, 0, 100, 202, 59},       //
                                         DragCase{202, 0, 100, 202, 100},      //
                                         DragCase{393, 0, 100, 202, 194},      // not clamped here
                                         DragCase{10, 0, 100, 0, 0},           // no travel: Min
                                         DragCase{1, INT_MIN, INT_MAX, 2, std::int64_t{INT_MIN} + 2147483647}));

}  // namespace
