// The window's two long tasks: converting the source into a WAV file (with
// the sliders' level, or to a loudness goal) and the automatic level scan.
// The engine does the work on the GUI thread and lets events through between
// blocks, so Stop, closing the window and a drop can cancel it; this part
// asks the user, shows progress and tells how it ended.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Engine.h"
#include "WindowModel.h"

class QProgressBar;
class WindowMessages;
class WindowPlayback;
class WindowView;

class WindowTasks {
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 public:
  WindowTasks(WindowModel& model, WindowView& view, WindowMessages& messages, WindowPlayback& playback);
  WindowTasks(const WindowTasks&) = delete;
  WindowTasks& operator=(const WindowTasks&) = delete;

  // Convert, and with a goal Convert to Loudness: the same dialogs and the
  // same end; the goal decides the level.
  void Convert(const std::optional<Engine::LoudnessGoal>& goal);
  // Asks for the loudness goal, then converts to it.
  void ConvertToLoudness();
  // Switches the filter on, scans the source and sets the input level.
  void AutoLevel();

 private:
  // Starts a conversion or a scan: until it ends, nothing may replace the
  // source, and only Stop of the transport commands is enabled.
  void BeginTask();
  // Ends it: commands back, the reader rewound, and a failure shown in
  // status panel 0; returns the failure as shown, with the file's name.
  QString EndTask(const TaskResult& result);
  // The end of a task that ran, told through the desktop's notifications
  // while the window is not the active one: `done` when it was done, else
  // that it stopped or `failure`. `failed` begins the text of a failure.
  void TellTheDesktop(const TaskResult& result, const QString& done, const QString& stopped, const QString& failed,
                      const QString& failure);
  // Status panel 0 after an operation was done: what its source lacked,
  // then `reports`.
  void SayDone(const TaskResult& result, QStringList reports);
  // A progress bar over status panel 0.
  std::unique_ptr<QProgressBar> CreateStatusProgress(bool smooth);
  // Runs an engine operation with the window marked working (Play hidden),
  // events let through between blocks and Stop heeded.
  TaskResult RunBusy(const std::function<TaskResult(ConvertHooks& hooks)>& operation);
  // What a conversion tells when it is done: what was measured, the input
  // level a loudness goal chose and how hard its limiter worked.
  struct ConvertReport {
    QString Text;
    std::optional<double> GoalLevel;
    QString Limiting;  // empty when the goal needed no limiter
  };
  // The engine's conversion into `target`, with the window's progress.
  TaskResult ConvertTo(const QString& target, int channels, const std::optional<Engine::LoudnessGoal>& goal,
                       ConvertReport& report);
  TaskResult ScanInputLevel();
  static QString LoudnessText(const Loudness& loudness);
  static QString GoalText(const Engine::GoalReached& reached);
  // The limiter's largest gain reduction and the share of time it limited,
  // when a goal needed it.
  static QString LimiterText(const Engine::GoalReached& reached);
  static double ReadSettingNumber(const QString& name, double fallback);

  WindowModel& model_;
  WindowView& view_;
  WindowMessages& messages_;
  WindowPlayback& playback_;
  int clippedBlocks_ = 0;
  QString autoLevelReport_;
};
