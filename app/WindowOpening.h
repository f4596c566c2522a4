// How a file becomes the window's source: the Open command with its dialog,
// a file dropped on the window, a path handed over by a second start and the
// command line's file. Each ends in LoadSourceFile, which opens the file on
// a thread of its own while the window stays responsive (Stop ends a long
// opening), and shows the file's information or why it cannot be opened.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "OverviewPass.h"

class OpenChannelServer;
class QWidget;
class WindowMessages;
class WindowPlayback;
class WindowView;
struct WindowModel;

class WindowOpening {
  Q_DECLARE_TR_FUNCTIONS(TFZimba)

 public:
  WindowOpening(WindowModel& model, WindowView& view, WindowMessages& messages, WindowPlayback& playback);
  WindowOpening(const WindowOpening&) = delete;
  WindowOpening& operator=(const WindowOpening&) = delete;

  // The receiving end of the open requests a second start sends; a
  // component of `window` named "Open", listening from now on.
  OpenChannelServer* Listen(QWidget& window);

  // Opens `path` as the source; true when a reader is ready.
  bool LoadSourceFile(const QString& path);
  // The Open dialog, then LoadSourceFile; false when the user cancels.
  bool OpenWithDialog();
  void ShowFileInfo();
  // Puts on the progress bar what the overview pass has found since the
  // last call.
  void RefreshOverview();
  const OverviewPass& Overview() const { return overview_; }

  // A path from outside, opened and played: handed over by a second start
  // (as lines), dropped on the window, or named on the command line.
  void OpenExecuteMacro(const QStringList& Msg);
  void DropFiles(const QStringList& paths);
  void OpenCommandLineFile();

  // What the conversion stage reports: shown at once, or, while a file
  // opens on its own thread, once the opening is over.
  void Report(const std::string& caption, const std::string& text);

 private:
  // A request through the open channel: handed to OpenExecuteMacro, or
  // refused with a beep while the window is busy.
  void OpenRequested(const QString& macro);
  // Opens `file` on a thread of its own while events go on here, so that a
  // long opening leaves the window responsive and Stop (F11) ends it. Only
  // Stop is enabled meanwhile, and nothing else asks the engine.
  Engine::OpenResult OpenAside(const std::string& file, const QString& path);
  // True, with the refusal shown, when Open or CanOpen refused `path`
  // without trying it; false for Ready and for a file that failed to open,
  // which the caller reports.
  bool RefusedToOpen(const QString& path, const Engine::OpenResult& result);

  WindowModel& model_;
  WindowView& view_;
  WindowMessages& messages_;
  WindowPlayback& playback_;
  std::atomic<bool> openStop_{false};
  OverviewPass overview_;
  std::uint32_t overviewShown_ = 0;
  std::vector<std::pair<std::string, std::string>> reportsWhileOpening_;
};
