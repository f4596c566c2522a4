// The main window's two long tasks: converting the source into a WAV file
// and scanning it for the automatic input level. The engine does the work on
// the GUI thread and lets events through between blocks, so Stop, closing
// the window and a drop can cancel them; the window asks the user, shows
// progress and tells how it ended.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <optional>

#include "ProcessFlags.h"
#include "Settings.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "TStatusBar.h"
#include "uMZimba.h"

namespace {

// Runs `action` when the scope ends, however it ends.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace

int TFZimba::ChosenChannels() const { return Stereo2->isChecked() ? 2 : 1; }

void TFZimba::BeginTask() {
  SetMessageText(QString());
  TaskRunning = true;
  for (QAction* command : {Open1, Execute, AutoLevel, ConvertToLoudness1}) command->setEnabled(false);
  Rewind->setEnabled(false);
  Play->setEnabled(false);
  StopRequested = false;
  Stop->setEnabled(true);
}

void TFZimba::EndTask(const TaskResult& result) {
  TaskRunning = false;
  Open1->setEnabled(true);
  SetStateText(tr("stop"));
  RewindReader();
  // A full bar says the file was converted; anything else starts again.
  const int bar = ProgressBar1->value();
  ShowPosition();
  if (result.IsDone()) ProgressBar1->setValue(bar);
  if (result.IsFailed()) SetMessageText(FailureText(result));
}

std::unique_ptr<QProgressBar> TFZimba::CreateStatusProgress(bool smooth) {
  auto bar = std::make_unique<QProgressBar>(StatusBar1);
  bar->setGeometry(2, 2, StatusBar1->PanelWidth(0) - 2, StatusBar1->height() - 2);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->setProperty("smooth", smooth);
  bar->show();
  return bar;
}

// ---- Convert ----

void TFZimba::ExecuteExecute() { RunConvert(std::nullopt); }

void TFZimba::ConvertToLoudness1Click() {
  const double lufs = ReadSettingNumber(QStringLiteral("LoudnessTarget"), -16);
  const double ceiling = ReadSettingNumber(QStringLiteral("TruePeakCeiling"), -1);
  const std::optional<std::pair<double, double>> goal = services_->AskLoudnessGoal(this, lufs, ceiling);
  if (!goal) return;
  WriteSetting(QStringLiteral("LoudnessTarget"), QString::number(goal->first));
  WriteSetting(QStringLiteral("TruePeakCeiling"), QString::number(goal->second));
  RunConvert(Engine::LoudnessGoal{goal->first, goal->second});
}

void TFZimba::RunConvert(const std::optional<Engine::LoudnessGoal>& goal) {
  DropBlocked = true;
  ScopeExit unblockDrops([] { DropBlocked = false; });
  BeginTask();
  StopAndWait();
  QCoreApplication::processEvents();
  ApplyFilterMode();
  BeginOperation();
  const int channels = ChosenChannels();
  TaskResult result = TaskResult::Done();
  QString report;
  try {
    const QString saved = ReadSetting(QStringLiteral("SaveFile"));
    if (!saved.isEmpty()) {
      SaveDialog1->FileName = saved;
    } else if (SaveDialog1->FileName.isEmpty()) {
      // The source's folder, rather than wherever the program was started.
      SaveDialog1->FileName =
          QFileInfo(QFile::decodeName(QByteArray::fromStdString(engine_.Path()))).absolutePath() + u'/';
    }
    if (SaveDialog1->ExecuteSave(*services_, this)) {
      const QString target = SaveDialog1->FileName;
      // Asked before the overwrite question: the source is never a target.
      if (engine_.IsSourceFile(QFile::encodeName(target).toStdString())) {
        SetMessageText(target + tr(" is the file being converted; choose another name."));
      } else if (QFileInfo::exists(target) && !services_->ConfirmWarning(this, target + tr("\r\nis Exists"))) {
        EndTask(result);
        return;
      } else {
        WriteSetting(QStringLiteral("SaveFile"), target);
        clippedBlocks_ = 0;
        result = ConvertTo(target, channels, goal, report);
      }
    }
  } catch (const std::exception& error) {
    result = TaskResult::Failed(ExplainError(error, {}));
  }
  // A goal's level is the conversion's own; playback follows the sliders.
  if (goal) Control.ApplySliders();
  EndTask(result);
  if (!result.IsDone()) return;
  // The loudness first: it is what a goal asked for, and the panel cuts the end.
  QStringList said;
  if (!report.isEmpty()) said << report;
  if (clippedBlocks_ > 0)
    said << (clippedBlocks_ == 1 ? tr("clipped in 1 block") : tr("clipped in %1 blocks").arg(clippedBlocks_));
  if (!said.isEmpty()) SetMessageText(said.join(QStringLiteral("; ")));
}

QString TFZimba::LoudnessText(const Loudness& loudness) {
  if (!loudness.Valid) return tr("silent");
  // Short enough for the status bar with a goal's level after it; the
  // panel's tool tip holds whatever is cut.
  return tr("%1 LUFS, LRA %2 LU, TP %3 dBTP")
      .arg(loudness.Integrated, 0, 'f', 1)
      .arg(loudness.Range, 0, 'f', 1)
      .arg(loudness.TruePeak, 0, 'f', 1);
}

QString TFZimba::GoalText(const Engine::GoalReached& reached) {
  QString text = LoudnessText(reached.Measured) + tr(", level %1%").arg(std::lround(reached.Level * 100));
  if (reached.CeilingHolds) text += tr(" (TP ceiling)");
  if (reached.GainHolds) text += tr(" (largest gain)");
  return text;
}

double TFZimba::ReadSettingNumber(const QString& name, double fallback) {
  bool ok = false;
  const double value = ReadSetting(name).toDouble(&ok);
  return ok ? value : fallback;
}

TaskResult TFZimba::RunBusy(const std::function<TaskResult(ConvertHooks& hooks)>& operation) {
  ScopeExit cleanUp([this] {
    Control.Busy = false;
    Play2->show();
  });
  Control.Busy = true;
  Play2->hide();
  ConvertHooks hooks;
  hooks.PumpMessages = [] { QCoreApplication::processEvents(); };
  hooks.StopRequested = [this] { return StopRequested; };
  return operation(hooks);
}

TaskResult TFZimba::ConvertTo(const QString& target, int channels, const std::optional<Engine::LoudnessGoal>& goal,
                              QString& report) {
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(true);
  SetStateText(tr("exec"));
  return RunBusy([&](ConvertHooks& hooks) {
    hooks.ShowProgress = [this, bar = statusProgress.get()] {
      const int percent = ProgressPercent();
      ProgressBar1->setValue(percent);
      // Drawn at once, but only when it moved: a block is a few
      // milliseconds of sound, a percent hundreds of blocks.
      if (percent == bar->value()) return;
      bar->setValue(percent);
      bar->repaint();
    };
    hooks.ReportOverflow = [this] {
      OnOverFlow();
      MarkClip();
      ++clippedBlocks_;
    };
    const std::string file = QFile::encodeName(target).toStdString();
    if (goal) {
      Engine::GoalReached reached;
      const TaskResult result =
          engine_.ConvertToLoudness(file, channels, Control.Filter, Control.Parameters(), *goal, hooks, reached);
      report = GoalText(reached);
      return result;
    }
    if (!MeasureLoudness1->isChecked()) return engine_.Convert(file, channels, Control.Filter, hooks);
    Loudness loudness;
    const TaskResult result = engine_.Convert(file, channels, Control.Filter, hooks, &loudness);
    report = LoudnessText(loudness);
    return result;
  });
}

// ---- Auto Level ----

void TFZimba::AutoLevelExecute() {
  DropBlocked = true;
  ScopeExit unblockDrops([] { DropBlocked = false; });
  Control.FilterOff = false;
  Control.ApplySliders();
  BeginTask();
  StopAndWait();
  BeginOperation();
  TaskResult result = TaskResult::Done();
  autoLevelReport_.clear();
  try {
    result = ScanInputLevel();
  } catch (const std::exception& error) {
    result = TaskResult::Failed(ExplainError(error, {}));
  }
  EndTask(result);
  if (result.IsDone() && !autoLevelReport_.isEmpty()) SetMessageText(autoLevelReport_);
}

TaskResult TFZimba::ScanInputLevel() {
  SetStateText(tr("scanning"));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(false);
  ProgressBarDisplay display(statusProgress.get(), true);
  QString report;
  const TaskResult result = RunBusy([&](ConvertHooks& hooks) {
    const TaskResult scanned = engine_.ScanLevel(Control.Filter, Control.Stats, display, hooks, ChosenChannels());
    if (scanned.IsDone()) Control.ApplyScanResult();
    if (!scanned.IsDone() || !MeasureLoudness1->isChecked()) return scanned;
    // What Convert would write at the level found.
    ApplyFilterMode();
    hooks.ShowProgress = [&display, this] { display.SetPosition(ProgressPercent()); };
    Loudness loudness;
    const TaskResult measured = engine_.Measure(ChosenChannels(), Control.Filter, hooks, loudness);
    if (measured.IsDone()) report = LoudnessText(loudness);
    return measured;
  });
  if (!report.isEmpty()) autoLevelReport_ = report;
  return result;
}
