// Convert to Loudness's question: the presets fill in the goal, and the
// preset list follows what is typed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>

#include "LoudnessGoalDialog.h"

namespace {

struct PresetCase {
  int index;
  double lufs;
  double ceiling;
};

class Presets : public testing::TestWithParam<PresetCase> {};

TEST_P(Presets, FillInTheGoalAndAreShownForIt) {
  const PresetCase& c = GetParam();
  LoudnessGoalDialog dialog(nullptr, -20, -3);
  ASSERT_EQ(dialog.Presets()->currentText(), QStringLiteral("Custom"));
  dialog.Presets()->setCurrentIndex(c.index);
  emit dialog.Presets()->activated(c.index);
  EXPECT_EQ(dialog.Loudness(), c.lufs);
  EXPECT_EQ(dialog.Ceiling(), c.ceiling);
  // Typed anew, the same numbers bring the same preset back.
  dialog.LoudnessBox()->setValue(-30);
  EXPECT_EQ(dialog.Presets()->currentText(), QStringLiteral("Custom"));
  dialog.LoudnessBox()->setValue(c.lufs);
  EXPECT_EQ(dialog.Presets()->currentIndex(), c.index);
}

INSTANTIATE_TEST_SUITE_P(Common, Presets,
                         testing::Values(PresetCase{0, -16, -1}, PresetCase{1, -14, -1}, PresetCase{2, -23, -1}));

TEST(LoudnessGoalDialog, OpensOnThePresetOfTheGoalOffered) {
  const LoudnessGoalDialog broadcast(nullptr, -23, -1);
  EXPECT_EQ(broadcast.Presets()->currentText(), QStringLiteral("Broadcast, EBU R128 (-23 LUFS, -1 dBTP)"));
  const LoudnessGoalDialog custom(nullptr, -23, -2);
  EXPECT_EQ(custom.Presets()->currentText(), QStringLiteral("Custom"));
}

}  // namespace
