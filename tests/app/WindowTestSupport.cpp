/*
 * Stands in for the user and the desktop while the main window runs under test: a dialog call
 * notes what the window offered, then takes the next answer from the front of its queue. The
 * fixture resets process-wide settings and flags before a test, builds the window on the scripted
 * services and takes both driver and window down afterwards. A test fills the queues before the
 * action that opens a dialog, since an answer is taken at the moment of the call.
 */
#include "WindowTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "ProcessFlags.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "rvfConst.h"

namespace {

bool NextAnswer(std::deque<bool>& answers) {
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

// A queued nullopt is a scripted cancel and uses up its place; an empty queue gives the same
// result and takes nothing.
std::optional<QString> NextFile(std::deque<std::optional<QString>>& answers) {
  std::optional<QString> answer;
  if (!answers.empty()) {
    answer.swap(answers.front());
    answers.pop_front();
  }
  return answer;
}

}  // namespace

std::optional<QString> ScriptedServices::ChooseFileToOpen(QWidget*, const QString& startPath, const QString& filter) {
  LastOpenStart = startPath;
  LastOpenFilter = filter;
  return NextFile(FilesToOpen);
}

std::optional<QString> ScriptedServices::ChooseFileToSave(QWidget*, const QString& startPath, const QString& filter,
                                                          const QString& defaultSuffix) {
  LastSaveStart = startPath;
  LastSaveFilter = filter;
  LastSaveSuffix = defaultSuffix;
  return NextFile(FilesToSave);
}

std::optional<std::pair<double, double>> ScriptedServices::AskLoudnessGoal(QWidget*, double lufs, double ceiling) {
  LastLoudnessOffer = {lufs, ceiling};
  if (LoudnessGoals.empty()) return std::nullopt;
  const std::pair<double, double> goal = LoudnessGoals.front();
  LoudnessGoals.pop_front();
  return goal;
}

bool ScriptedServices::ConfirmWarning(QWidget*, const QString& text) {
  Warnings << text;
  return NextAnswer(Confirmations);
}

void ScriptedServices::ShowMessage(QWidget*, const QString& caption, const QString& text) {
  // An empty caption leaves the text alone; otherwise "Error" and "No file" are kept as "Error: No
  // file".
  Messages << (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
}

bool ScriptedServices::OpenUrl(const QUrl& url) {
  OpenedUrls.push_back(url);
  return true;
}

void WindowTest::SetUp() {
  ASSERT_TRUE(folder_.isValid());
  // Process-wide state, so what one test stored would otherwise reach the window of the next.
  ProcessSettings() = SettingsStore();
  SetProgramFileName(QString::fromUtf8(ProgramFileName));
  SetRegistryKeyPath(QString::fromUtf8(SettingsKeyName));
  SetInstallFolder(folder_.path());
  // The command-line open belongs to the tests that ask for it.
  StartupDone = true;
  StartupArgument.clear();
}

void WindowTest::TearDown() { CloseWindow(); }

WindowDriver& WindowTest::CreateWindow() {
  CloseWindow();
  window_ = std::make_unique<TFruvowf>(&services_);
  window_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  return driver_.emplace(*window_);
}

void WindowTest::CloseWindow() {
  if (!window_) return;
  // The driver was built on this window, so it goes before the window does.
  driver_.reset();
  window_->close();
  window_.reset();
}

QString WindowTest::WriteFile(const QString& name, const std::string& bytes) const {
  QFile file(FilePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Leaving the function closes and flushes the file, so the caller can read it at once.
  return file.fileName();
}

QString WindowTest::FilePath(const QString& name) const { return folder_.filePath(name); }

void WindowTest::Pump(int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}
