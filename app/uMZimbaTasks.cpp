// The main window's two long tasks: converting the source into a WAV file
// and scanning it for the automatic input level. Both run on the GUI thread
// and let events through between blocks, so Stop, closing the window and a
// drop can cancel them.
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <new>

#include "ConvertLoop.h"
#include "FileErrors.h"
#include "PendingOutput.h"
#include "ProcessFlags.h"
#include "Settings.h"
#include "TFileDialog.h"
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

// The same file under any name: a link, another hard link, another path.
bool IsSameFile(const QString& a, const QString& b) {
  struct stat first;
  struct stat second;
  return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

int TFZimba::ChosenChannels() const { return Stereo2->isChecked() ? 2 : 1; }

void TFZimba::SetTaskCommands() {
  Rewind->setEnabled(false);
  Play->setEnabled(false);
  StopRequested = false;
  Stop->setEnabled(true);
}

void TFZimba::EndTask() {
  TaskRunning = false;
  RewindReader();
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

QString TFZimba::TaskErrorText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("Not enough memory");
  // The file components put the system's own words for a failure on the
  // line after their step; those words are what the user needs. An error
  // of ours has no such line and is shown whole.
  const QString text = QString::fromLocal8Bit(error.what());
  const qsizetype lineBreak = text.indexOf(QStringLiteral("\r\n"));
  return lineBreak < 0 ? text : text.mid(lineBreak + 2);
}

// ---- Convert ----

void TFZimba::ExecuteExecute() {
  DropBlocked = true;
  ScopeExit unblockDrops([] { DropBlocked = false; });
  TaskRunning = true;
  SetTaskCommands();
  StopAndWait();
  QCoreApplication::processEvents();
  ApplyFilterMode();
  BeginOperation();
  const int channels = ChosenChannels();
  try {
    const QString saved = ReadSetting(QStringLiteral("SaveFile"));
    if (!saved.isEmpty()) SaveDialog1->FileName = saved;
    if (SaveDialog1->ExecuteSave(*services_, this)) {
      const QString target = SaveDialog1->FileName;
      // Writing the source while reading it would destroy it.
      if (IsSameFile(target, QFile::decodeName(QByteArray::fromStdString(Readers.Reader().FileName())))) {
        SetMessageText(target + QStringLiteral(" is the file being converted; choose another name."));
      } else if (QFileInfo::exists(target) &&
                 !services_->ConfirmWarning(this, target + QStringLiteral("\r\nis Exists"))) {
        EndTask();
        return;
      } else {
        WriteSetting(QStringLiteral("SaveFile"), target);
        ConvertTo(target, channels);
      }
    }
  } catch (const std::exception& error) {
    SetMessageText(TaskErrorText(error));
  }
  EndTask();
}

void TFZimba::ConvertTo(const QString& target, int channels) {
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(true);
  SetStateText(QStringLiteral("exec"));
  // The file is written under a temporary name and takes the target's place
  // only when complete: a failed or cancelled conversion leaves the target
  // as it was.
  PendingOutput pending(QFile::encodeName(target).toStdString());
  TMWaveFile writer;
  ScopeExit cleanUp([this] {
    Control.Busy = false;
    Play2->show();
  });
  writer.Assign(MWaveFile1);
  writer.SetChannels(channels == 2 ? wioStereo : wioMono);
  writer.SetFileName(pending.Path());
  errno = 0;
  writer.OpenWrite();
  if (writer.OpenMode() != TMWaveFile::kWriting) {
    throw EWriteError(QFile::encodeName(target).toStdString() + " can not be created\r\n" + std::strerror(errno));
  }
  Control.Busy = true;
  Play2->hide();
  ConvertHooks hooks;
  hooks.PumpMessages = [] { QCoreApplication::processEvents(); };
  hooks.ShowProgress = [this, bar = statusProgress.get()] {
    const int percent = ProgressPercent();
    ProgressBar1->setValue(percent);
    // Drawn at once, but only when it moved: a block is a few
    // milliseconds of sound, a percent hundreds of blocks.
    if (percent == bar->value()) return;
    bar->setValue(percent);
    bar->repaint();
  };
  hooks.ReportOverflow = [this] { OnOverFlow(); };
  hooks.StopRequested = [this] { return StopRequested; };
  ConvertLoop(Readers.Reader(), Control.Filter, writer, hooks);
  // A cancelled loop has closed and deleted its file already.
  if (writer.OpenMode() != TMWaveFile::kWriting) return;
  writer.Close();
  pending.Commit();
}

// ---- Auto Level ----

void TFZimba::AutoLevelExecute() {
  DropBlocked = true;
  ScopeExit unblockDrops([] { DropBlocked = false; });
  Control.FilterOff = false;
  Control.ApplySliders();
  TaskRunning = true;
  SetTaskCommands();
  StopAndWait();
  BeginOperation();
  MacmMP3In1.SetOutChannels(ChosenChannels() == 2 ? wioStereo : wioMono);
  try {
    ScanInputLevel();
  } catch (const std::exception& error) {
    SetMessageText(TaskErrorText(error));
  }
  EndTask();
}

void TFZimba::ScanInputLevel() {
  SetStateText(QStringLiteral("scanning"));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::unique_ptr<QProgressBar> statusProgress = CreateStatusProgress(false);
  ProgressBarDisplay display(statusProgress.get(), true);
  ScopeExit cleanUp([this] {
    Control.Busy = false;
    Play2->show();
  });
  Control.Busy = true;
  Play2->hide();
  Control.ScanLevel(display, StopRequested);
}
