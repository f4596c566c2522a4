// An engine with the window's three sliders bound to a filter control, in a
// folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include "Engine.h"
#include "FilterControl.h"
#include "PlainControls.h"
#include "WaveFixtures.h"

class EngineFixture : public testing::Test {
 protected:
  EngineFixture() { control.Bind({&level, &amount, &balance, &levelLabel, &amountLabel, &balanceLabel}); }

  wavefixtures::TempFolder folder;
  Engine engine;
  PlainSlider level{0, 100, 50};
  PlainSlider amount{0, 100, 50};
  PlainSlider balance{-100, 100, 0};
  PlainLabel levelLabel;
  PlainLabel amountLabel;
  PlainLabel balanceLabel;
  FilterControl control;
};
