/*
 * Stores the filter mode and hands it over before resetting the filter.
 */
#include "WindowModel.h"

#include <QAction>

void WindowModel::ApplyFilterMode(const QAction* modeOne) {
  if (modeOne) SoftStart = modeOne->isChecked();
  Control.Filter.SoftStart = SoftStart;
  Control.ResetFilter();
}
