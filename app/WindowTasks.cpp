/*
 * Runs the two long jobs on the open source, converting it to a file and finding its input level,
 * on the GUI thread. Each job disables the other commands, ends playback, lets the engine work,
 * then rewinds the reader and says how it went. The engine gets hooks that pump events, so the
 * window stays alive and a Stop click sets the flag the hooks pass on. The outcome travels as one
 * TaskResult, into which exceptions are turned as well, so the closing steps run in either case.
 * Figures for the status bar are gathered on the side and shown only after success.
 */
#include "WindowTasks.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "ControlAdapters.h"
#include "DesktopNotifications.h"
#include "Settings.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "WindowMessages.h"
#include "WindowPlayback.h"
#include "WindowView.h"

namespace {

// Runs `action` when the scope ends, however it ends.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  // A copy would run the action a second time.
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace

WindowTasks::WindowTasks(WindowModel& model, WindowView& view, WindowMessages& messages, WindowPlayback& playback)
    : model_(model), view_(view), messages_(messages), playback_(playback) {}

void WindowTasks::BeginTask() {
  view_.SetMessageText(QString());
  model_.Activity = WindowActivity::TaskStarting;
  for (QAction* command : {view_.Open1, view_.Execute, view_.AutoLevel, view_.ConvertToLoudness1}) {
    command->setEnabled(false);
  }
  view_.Rewind->setEnabled(false);
  view_.Play->setEnabled(false);
  // Stop pressed while nothing plays leaves this flag set, so an old request is cleared before the
  // button is offered for the new task.
  model_.StopRequested = false;
  view_.Stop->setEnabled(true);
}

// Returns the failure's text for the desktop notification, empty when the task was done or
// stopped. The task's own failure is shown last, after any message from the rewind.
QString WindowTasks::EndTask(const TaskResult& result) {
  model_.Activity = WindowActivity::Idle;
  view_.Open1->setEnabled(true);
  view_.SetStateText(tr("stop"));
  playback_.RewindReader();
  // A full bar says the file was converted; anything else starts again.
  const int bar = view_.ProgressBar1->value();
  // This sets the bar to the rewound reader's place, which is why the bar's value is read before
  // it and put back after success.
  playback_.ShowPosition();
  if (result.IsDone()) view_.ProgressBar1->setValue(bar);
  return result.IsFailed() ? view_.ShowFailure(result) : QString();
}

// `failure` is appended to `failed` and matters for that outcome only. A user who has the window
// in front sees the result there and gets no notification.
void WindowTasks::TellTheDesktop(const TaskResult& result, const QString& done, const QString& stopped,
                                 const QString& failed, const QString& failure) {
  if (messages_.Window().isActiveWindow()) return;
  // The engine keeps paths as bytes in the file system's encoding, so they are decoded for
  // display; a target goes the other way through encodeName.
  const QString source = QFileInfo(QFile::decodeName(QByteArray::fromStdString(model_.Source.Path()))).fileName();
  DesktopNotifications::Send(source, result.IsDone() ? done : result.IsStopped() ? stopped : failed + failure);
}

// Covers panel 0 of the status bar for as long as the caller holds the pointer. The status bar is
// its Qt parent, but a child deleted first leaves its parent's list, so it is not deleted twice.
std::unique_ptr<QProgressBar> WindowTasks::CreateStatusProgress(bool smooth) {
  TStatusBar* status = view_.StatusBar1;
  auto bar = std::make_unique<QProgressBar>(status);
  bar->setGeometry(2, 2, status->PanelWidth(0) - 2, status->height() - 2);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->setProperty("smooth", smooth);
  bar->show();
  return bar;
}

// ---- Convert ----

void WindowTasks::ConvertToLoudness() {
  const double lufs = ReadSettingNumber(QStringLiteral("LoudnessTarget"), -16);
  const double ceiling = ReadSettingNumber(QStringLiteral("TruePeakCeiling"), -1);
  const std::optional<std::pair<double, double>> goal =
      messages_.Services().AskLoudnessGoal(&messages_.Window(), lufs, ceiling);
  if (!goal) return;
  // Remembered before the save dialog opens, so the figures are offered again even if that dialog
  // is cancelled.
  WriteSetting(QStringLiteral("LoudnessTarget"), QString::number(goal->first));
  WriteSetting(QStringLiteral("TruePeakCeiling"), QString::number(goal->second));
  Convert(Engine::LoudnessGoal{goal->first, goal->second});
}

void WindowTasks::Convert(const std::optional<Engine::LoudnessGoal>& goal) {
  const ActivityScope task(model_, WindowActivity::TaskStarting);
  BeginTask();
  // The device's requests read from this same source whenever events run, and the conversion pumps
  // events. Playback has to be over first, or both would move the one reader.
  playback_.StopAndWait();
  QCoreApplication::processEvents();
  model_.ApplyFilterMode(view_.FilterModeOne());
  messages_.BeginOperation();
  const int channels = view_.ChosenChannels();
  // Stays Done when the dialog is cancelled or the source itself is chosen as the target: neither
  // is a failure. `written` tells whether a conversion ran.
  TaskResult result = TaskResult::Done();
  ConvertReport report;
  UserServices& services = messages_.Services();
  QString written;  // the target of a conversion that ran
  try {
    TFileDialog& dialog = *view_.SaveDialog1;
    const QString saved = ReadSetting(QStringLiteral("SaveFile"));
    // The last target wins over a name the dialog still holds. With neither, /music/a.mp3 as the
    // source gives "/music/", a folder with no file name.
    if (!saved.isEmpty()) {
      dialog.FileName = saved;
    } else if (dialog.FileName.isEmpty()) {
      // The source's folder, rather than wherever the program was started.
      dialog.FileName =
          QFileInfo(QFile::decodeName(QByteArray::fromStdString(model_.Source.Path()))).absolutePath() + u'/';
    }
    if (dialog.ExecuteSave(services, &messages_.Window())) {
      const QString target = dialog.FileName;
      // Asked before the overwrite question: the source is never a target.
      if (model_.Source.IsSourceFile(QFile::encodeName(target).toStdString())) {
        view_.SetFileMessage(target, tr(" is the file being converted; choose another name."));
      } else if (QFileInfo::exists(target) &&
                 !services.ConfirmWarning(&messages_.Window(), target + tr("\r\nis Exists"))) {
        // Declining the overwrite ends the task as Done, with no report and no notification.
        EndTask(result);
        return;
      } else {
        WriteSetting(QStringLiteral("SaveFile"), target);
        clippedBlocks_ = 0;
        // The marks stand for a file written; one that is not leaves those
        // from before.
        const WindowPlayback::ClipMarks marksBefore = playback_.SavedClipMarks();
        // Set before the conversion starts, so that one ended by an exception is still announced
        // on the desktop.
        written = target;
        result = ConvertTo(target, channels, goal, report);
        if (!result.IsDone()) playback_.RestoreClipMarks(marksBefore);
      }
    }
  } catch (const std::exception& error) {
    // Turned into a result here so that EndTask still runs and the window leaves its busy state.
    result = TaskResult::Failed(ExplainError(error, {}));
  }
  // The level slider takes the level a goal chose, as far as it reaches
  // (unity); playback follows the sliders.
  if (goal && result.IsDone() && report.GoalLevel) model_.Control.SetInputLevel(std::min(*report.GoalLevel, 1.0));
  // Applied after a stopped or failed goal as well, since the conversion was handed the control's
  // own filter. A goal level of 1.3 leaves the slider at 1.0.
  if (goal) model_.Control.ApplySliders();
  const QString failure = EndTask(result);
  if (!written.isEmpty()) {
    TellTheDesktop(result, tr("Converted to %1.").arg(QFileInfo(written).fileName()),
                   tr("Convert was stopped; nothing was written."), tr("Convert failed: "), failure);
  }
  // A failure is already on the status bar, and the figures of an unfinished file would mislead.
  if (!result.IsDone()) return;
  // The loudness first: it is what a goal asked for.
  QStringList said;
  if (!report.Text.isEmpty()) said << report.Text;
  if (!report.Limiting.isEmpty()) said << report.Limiting;
  if (clippedBlocks_ > 0) {
    said << (clippedBlocks_ == 1 ? tr("clipped in 1 block") : tr("clipped in %1 blocks").arg(clippedBlocks_));
  }
  SayDone(result, said);
}

// With nothing to report the message area is left alone, which keeps the note that the chosen
// target is the source.
void WindowTasks::SayDone(const TaskResult& result, QStringList reports) {
  // Data missing from the source comes before all else.
  if (const QString warning = WindowMessages::WarningText(result); !warning.isEmpty()) reports.prepend(warning);
  if (!reports.isEmpty()) view_.SetMessageText(reports.join(QStringLiteral("; ")));
}

// Integrated -16.04, range 6.31 and peak -1.02 give "-16.0 LUFS, LRA 6.3 LU, TP -1.0 dBTP".
QString WindowTasks::LoudnessText(const Loudness& loudness) {
  if (!loudness.Valid) return tr("silent");
  // Short, so that a goal's level and the limiter's figures after it take
  // no more than two lines of the status bar.
  return tr("%1 LUFS, LRA %2 LU, TP %3 dBTP")
      .arg(loudness.Integrated, 0, 'f', 1)
      .arg(loudness.Range, 0, 'f', 1)
      .arg(loudness.TruePeak, 0, 'f', 1);
}

// The level is a factor shown in percent: 0.8235 becomes "level 82%". Both notes can follow it.
QString WindowTasks::GoalText(const Engine::GoalReached& reached) {
  QString text = LoudnessText(reached.Measured) + tr(", level %1%").arg(std::lround(reached.Level * 100));
  if (reached.CeilingHolds) text += tr(" (TP ceiling)");
  if (reached.GainHolds) text += tr(" (largest gain)");
  return text;
}

QString WindowTasks::LimiterText(const Engine::GoalReached& reached) {
  if (!reached.Limited) return {};
  return tr("limiter -%1 dB max, %2% of time")
      .arg(QString::number(reached.LargestReductionDb, 'f', 1))
      .arg(QString::number(100 * reached.LimitedShare, 'f', 1));
}

// A setting that is empty or not a number gives the fallback. Reading and QString::number both use
// a decimal point whatever the system's locale, so -14.5 survives the round trip.
double WindowTasks::ReadSettingNumber(const QString& name, double fallback) {
  bool ok = false;
  const double value = ReadSetting(name).toDouble(&ok);
  return ok ? value : fallback;
}

TaskResult WindowTasks::RunBusy(const std::function<TaskResult(ConvertHooks& hooks)>& operation) {
  const ActivityScope working(model_, WindowActivity::TaskWorking);
  // Set up before the hiding, so Play2 comes back even when the operation throws.
  ScopeExit showPlay([this] { view_.Play2->show(); });
  view_.Play2->hide();
  ConvertHooks hooks;
  // Takes what is pending without waiting for more. Stop clicks arrive through here, and so could
  // other commands, which is why BeginTask disables them.
  hooks.PumpMessages = [] { QCoreApplication::processEvents(); };
  hooks.StopRequested = [this] { return model_.StopRequested; };
  return operation(hooks);
}

TaskResult WindowTasks::ConvertTo(const QString& target, int channels, const std::optional<Engine::LoudnessGoal>& goal,
                                  ConvertReport& report) {
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(true);
  view_.SetStateText(tr("exec"));
  return RunBusy([&](ConvertHooks& hooks) {
    // Borrows the bar, which `statusProgress` keeps alive until RunBusy has returned and the hooks
    // are gone.
    hooks.ShowProgress = [this, bar = statusProgress.get()] {
      // Falls to 0 as soon as a stop is requested, and both bars follow.
      const int percent = playback_.ProgressPercent();
      view_.ProgressBar1->setValue(percent);
      // Drawn at once, but only when it moved: a block is a few
      // milliseconds of sound, a percent hundreds of blocks.
      if (percent == bar->value()) return;
      bar->setValue(percent);
      bar->repaint();
    };
    // Called by the engine as it converts; the mark goes where the reader stands, and the count
    // becomes the "clipped in" report.
    hooks.ReportOverflow = [this] {
      view_.LightOverflowLamp();
      playback_.MarkClip();
      ++clippedBlocks_;
    };
    const std::string file = QFile::encodeName(target).toStdString();
    FilterControl& control = model_.Control;
    if (goal) {
      Engine::GoalReached reached;
      const TaskResult result =
          model_.Source.ConvertToLoudness(file, channels, control.Filter, control.Parameters(), *goal, hooks, reached);
      // Filled in whatever the result, so Convert looks at the level and texts only after Done.
      report = {GoalText(reached), reached.Level, LimiterText(reached)};
      return result;
    }
    // The menu's choice matters only without a goal; a goal reports its loudness regardless.
    if (!view_.MeasureLoudness1->isChecked()) return model_.Source.Convert(file, channels, control.Filter, hooks);
    Loudness loudness;
    const TaskResult result = model_.Source.Convert(file, channels, control.Filter, hooks, &loudness);
    report.Text = LoudnessText(loudness);
    return result;
  });
}

// ---- Auto Level ----

void WindowTasks::AutoLevel() {
  const ActivityScope task(model_, WindowActivity::TaskStarting);
  // The scan goes through the filter, so a switched-off filter is turned on first, and it stays on
  // afterwards.
  model_.Control.FilterOff = false;
  model_.Control.ApplySliders();
  BeginTask();
  playback_.StopAndWait();
  messages_.BeginOperation();
  TaskResult result = TaskResult::Done();
  // A scan without a measurement leaves this empty, so the previous run's figures are not shown
  // again.
  autoLevelReport_.clear();
  try {
    result = ScanInputLevel();
  } catch (const std::exception& error) {
    result = TaskResult::Failed(ExplainError(error, {}));
  }
  const QString failure = EndTask(result);
  TellTheDesktop(result, tr("Auto Level is done."), tr("Auto Level was stopped."), tr("Auto Level failed: "), failure);
  if (!result.IsDone()) return;
  SayDone(result, autoLevelReport_.isEmpty() ? QStringList() : QStringList{autoLevelReport_});
}

TaskResult WindowTasks::ScanInputLevel() {
  view_.SetStateText(tr("scanning"));
  // Lets the new state word be drawn before the work begins; with nothing pending it sleeps until
  // the next event.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(false);
  ProgressBarDisplay display(statusProgress.get(), true);
  QString report;
  const TaskResult result = RunBusy([&](ConvertHooks& hooks) {
    FilterControl& control = model_.Control;
    const int channels = view_.ChosenChannels();
    const TaskResult scanned = model_.Source.ScanLevel(control.Filter, control.Stats, display, hooks, channels);
    // A stopped or failed scan changes no level. Once applied, the level stays, even if the
    // measurement below is stopped and the task ends as stopped.
    if (scanned.IsDone()) control.ApplyScanResult();
    if (!scanned.IsDone() || !view_.MeasureLoudness1->isChecked()) return scanned;
    // What Convert would write at the level found.
    model_.ApplyFilterMode(view_.FilterModeOne());
    // The scan drives the display directly, but Measure knows only the hooks, so progress is
    // routed to the same bar, which runs a second time.
    hooks.ShowProgress = [&display, this] { display.SetPosition(playback_.ProgressPercent()); };
    Loudness loudness;
    const TaskResult measured = model_.Source.Measure(channels, control.Filter, hooks, loudness);
    if (measured.IsDone()) report = LoudnessText(loudness);
    return measured;
  });
  if (!report.isEmpty()) autoLevelReport_ = report;
  return result;
}
