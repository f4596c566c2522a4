#include "WindowOpening.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <thread>

#include "OpenChannelServer.h"
#include "ProcessFlags.h"
#include "Settings.h"
#include "TFileDialog.h"
#include "TSeekBar.h"
#include "WindowMessages.h"
#include "WindowModel.h"
#include "WindowPlayback.h"
#include "WindowView.h"
#include "rvfConst.h"

WindowOpening::WindowOpening(WindowModel& model, WindowView& view, WindowMessages& messages, WindowPlayback& playback)
    : model_(model), view_(view), messages_(messages), playback_(playback) {}

OpenChannelServer* WindowOpening::Listen(QWidget& window) {
  auto* server = new OpenChannelServer(
      DdeServiceName, DdeTopicName, [this](const QString& macro) { OpenRequested(macro); }, &window);
  server->setObjectName(QStringLiteral("Open"));
  server->Listen();
  return server;
}

bool WindowOpening::LoadSourceFile(const QString& path) {
  const std::string file = QFile::encodeName(path).toStdString();
  // Refusals that change nothing, playback included. A conversion or a scan
  // reads the source to its end: another file opened under it would end up
  // in its result.
  const Engine::OpenResult refusal =
      model_.Busy() ? Engine::OpenResult{Engine::Opened::Busy, {}} : model_.Source.CanOpen(file);
  if (RefusedToOpen(path, refusal)) return false;
  messages_.BeginOperation();
  overview_.Stop();
  try {
    playback_.StopAndWait();
    WriteSetting(QStringLiteral("LoadFile"), path);
    const Engine::OpenResult opened = OpenAside(file, path);
    if (opened.Status == Engine::Opened::Ready) {
      view_.SetMessageText(QString());
      view_.ProgressBar1->ClearClipMarks();
      ShowFileInfo();
      playback_.ForgetSpectrum();
      playback_.ShowPosition();
      overview_.Start(file);
      RefreshOverview();
      return true;
    }
    if (opened.Status == Engine::Opened::Stopped) {
      view_.SetFileMessage(path, tr(" ..can not open. It was stopped."));
      view_.Memo1->clear();
      return false;
    }
    if (RefusedToOpen(path, opened)) return false;
  } catch (...) {
    // Whatever went wrong, it is the file that cannot be opened; the window
    // goes on.
  }
  view_.SetFileMessage(path, tr(" ..can not open."));
  // The file shown before is closed now.
  view_.Memo1->clear();
  view_.ProgressBar1->setValue(0);
  RefreshOverview();
  return false;
}

void WindowOpening::RefreshOverview() {
  const LevelOverview& overview = overview_.Overview();
  if (overview.Version() == overviewShown_) return;
  overviewShown_ = overview.Version();
  view_.ProgressBar1->SetLevels(overview.Take(view_.ProgressBar1->LevelsWidth()));
}

Engine::OpenResult WindowOpening::OpenAside(const std::string& file, const QString& path) {
  Engine::OpenResult result{Engine::Opened::CannotOpen, {}};
  bool told = false;
  {
    const ActivityScope opening(model_, WindowActivity::Opening);
    view_.UpdateCommands(model_, playback_.Playing());
    openStop_ = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      result = model_.Source.Open(file, &openStop_);
      done = true;
    });
    // Keeps events coming while the file opens.
    QTimer heartbeat;
    heartbeat.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      // Stop, closing the window and a drop all ask for a stop.
      if (model_.StopRequested) openStop_ = true;
      if (!told && elapsed.elapsed() > 300) {
        told = true;
        view_.SetFileMessage(path, tr(" is being opened; Stop (F11) ends it."));
      }
    }
    worker.join();
    model_.StopRequested = false;
  }
  for (const auto& [caption, text] : std::exchange(reportsWhileOpening_, {})) {
    messages_.ShowOnce(QString::fromStdString(caption), QString::fromStdString(text));
  }
  if (told) view_.SetMessageText(QString());
  return result;
}

void WindowOpening::Report(const std::string& caption, const std::string& text) {
  // While a file opens on its own thread, what the stage says waits for
  // this one.
  if (model_.Activity == WindowActivity::Opening) {
    reportsWhileOpening_.emplace_back(caption, text);
    return;
  }
  messages_.ShowOnce(QString::fromStdString(caption), QString::fromStdString(text));
}

bool WindowOpening::RefusedToOpen(const QString& path, const Engine::OpenResult& result) {
  switch (result.Status) {
    case Engine::Opened::Ready:
    case Engine::Opened::CannotOpen:
    case Engine::Opened::Stopped:
      return false;
    case Engine::Opened::NotFound:
      view_.SetFileMessage(path, tr(" is not found."));
      break;
    case Engine::Opened::NotRegular:
      view_.SetFileMessage(path, QFileInfo(path).isDir() ? tr(" ..can not open. It is a folder.")
                                                         : tr(" ..can not open. It is not a regular file."));
      break;
    case Engine::Opened::Busy:
      messages_.Services().Beep();
      break;
  }
  return true;
}

void WindowOpening::ShowFileInfo() {
  QStringList lines;
  for (const std::string& line : model_.Source.FileInfo()) lines << QFile::decodeName(QByteArray::fromStdString(line));
  view_.Memo1->setText(lines.join(u'\n'));
  view_.Memo1->setVisible(true);
}

bool WindowOpening::OpenWithDialog() {
  if (!view_.OpenDialog1->ExecuteOpen(messages_.Services(), &messages_.Window())) return false;
  return LoadSourceFile(view_.OpenDialog1->FileName);
}

// ---- Open requests from outside ----

void WindowOpening::OpenExecuteMacro(const QStringList& Msg) {
  QString text;
  for (const QString& line : Msg) text += line + QStringLiteral("\r\n");
  // Trims every character up to the space, as control characters go too.
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= 32) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 32) --end;
  text = text.mid(begin, end - begin);
  if (text.startsWith(u'"') && text.endsWith(u'"')) {
    text.remove(0, 1);
    text.chop(1);
  }
  view_.OpenDialog1->FileName = text;
  if (LoadSourceFile(text)) playback_.PlayStart();
}

void WindowOpening::OpenRequested(const QString& macro) {
  // A file handed over while a task runs would cancel it; the sender is
  // another program, so the task goes on and the request is refused.
  if (model_.Busy()) {
    messages_.Services().Beep();
    return;
  }
  OpenExecuteMacro(macro.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
}

void WindowOpening::DropFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QString path = paths.constFirst();
  playback_.Stop();
  if (model_.Busy()) {
    messages_.Services().Beep();
    return;
  }
  view_.OpenDialog1->FileName = path;
  if (LoadSourceFile(path)) playback_.PlayStart();
}

void WindowOpening::OpenCommandLineFile() {
  if (StartupArgument.isEmpty()) return;
  view_.OpenDialog1->FileName = StartupArgument;
  if (LoadSourceFile(StartupArgument)) playback_.PlayStart();
}
