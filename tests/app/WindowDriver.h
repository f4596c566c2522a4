// The main window as its tests see it: what a user does to it (open a file,
// play, stop, run a command) and what it shows (the status panels, the file
// information, the position, the device). Window tests reach the window
// through this one class, so moving work between the window's parts changes
// the driver, not the tests.
#pragma once

#include <QAction>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "rvfMain.h"

class WindowDriver {
 public:
  explicit WindowDriver(TFruvowf& window) : window_(window) {}

  // The window itself (its title, its size, showing and closing it, and the
  // handlers by their given names) and its widgets, by their given names.
  TFruvowf& Window() const { return window_; }
  WindowView& View() const { return window_.View(); }

  // ---- What the window shows ----
  QString Message() const;  // status panel 0
  QString State() const;    // status panel 1
  QStringList Info() const;
  // The reader's position; negative when no source is open.
  int Position() const { return window_.ReaderPosition(); }
  TMWaveOut& Device() const { return window_.Playback().MWaveOut1; }
  bool Playing() const { return window_.Playback().Playing(); }
  std::int64_t HeardFrame() const { return window_.Playback().HeardFrame(); }
  // A conversion or a scan runs; the source is being read for it; a
  // dropped or forwarded file would be refused.
  bool TaskRunning() const { return window_.TaskRunning(); }
  bool Working() const { return window_.Activity() == WindowActivity::TaskWorking; }
  bool DropBlocked() const { return window_.DropBlocked(); }
  bool IsMp3Source() const { return window_.IsMp3Source(); }
  FilterControl& Control() const { return window_.Control; }
  Engine& Source() const { return window_.Source(); }

  // ---- What a user does ----
  // Opens `path` as the Open command does once the dialog is answered.
  bool Open(const QString& path) const { return window_.LoadSourceFile(path); }
  // Runs a command as the user would: the idle update has set the
  // command's state before anyone can click it.
  void Click(QAction* command) const;
  // One beat of the window's 50 ms timer.
  void Tick() const { window_.Timer1Timer(); }

  // ---- The window's handlers, by their given names ----
  void PlayStart() const { window_.PlayStart(); }
  void StopExecute() const { window_.StopExecute(); }
  void RewindExecute() const { window_.RewindExecute(); }
  void BlendBMP2Click() const { window_.BlendBMP2Click(); }
  void ActionList1Update() const { window_.ActionList1Update(); }
  void SeekTo(std::int64_t frame) const { window_.SeekTo(frame); }

 private:
  TFruvowf& window_;
};
