// What the main window's parts share besides its widgets: the opened
// source with every operation on it, the filter control, what the window is
// busy with, the stop request and the filter mode.
#pragma once

#include "Engine.h"
#include "FilterControl.h"

class QAction;

// What the window is in the middle of; one long operation at a time. While
// any runs, nothing may replace the source, and a file dropped on the window
// or handed over by a second start is refused.
enum class WindowActivity {
  Idle,          // nothing but playback, which any command may stop
  Opening,       // a file opens on a thread of its own; only Stop works
  TaskStarting,  // Convert or Auto Level asks its questions and stops playback
  TaskWorking,   // Convert or Auto Level reads the source; Play is hidden
};

struct WindowModel {
  Engine Source;
  FilterControl Control;
  WindowActivity Activity = WindowActivity::Idle;
  // Playback, a conversion, a scan and an opening all stop on it.
  bool StopRequested = false;
  // Tesvia Filter Mode 1: each playback and conversion fades the filter
  // in. Taken from the mode menu at each start and handed to the filter.
  bool SoftStart = false;

  bool TaskRunning() const {
    return Activity == WindowActivity::TaskStarting || Activity == WindowActivity::TaskWorking;
  }
  bool Busy() const { return Activity != WindowActivity::Idle; }

  // Before a playback or a conversion starts: the mode from `modeOne` (the
  // Tesvia Filter Mode 1 item; null leaves it as it is), then the filter
  // from its reset state.
  void ApplyFilterMode(const QAction* modeOne);
};

// Sets a window's activity for as long as it lives, then puts back the one
// before.
class ActivityScope {
 public:
  ActivityScope(WindowModel& model, WindowActivity activity) : model_(model), before_(model.Activity) {
    model_.Activity = activity;
  }
  ~ActivityScope() { model_.Activity = before_; }
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

 private:
  WindowModel& model_;
  WindowActivity before_;
};
