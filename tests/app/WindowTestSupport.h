// The main window under test: a fresh settings store in a private folder,
// answers in place of the user's, and sound files built in the tests.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserServices.h"
#include "WindowDriver.h"
#include "rvfMain.h"

// Answers dialogs from a script and records every message and every
// address the window hands to the desktop. A dialog that finds no answer
// left counts as cancelled.
class ScriptedServices : public UserServices {
 public:
  std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& startPath, const QString& filter) override;
  std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& startPath, const QString& filter,
                                          const QString& defaultSuffix) override;
  std::optional<std::pair<double, double>> AskLoudnessGoal(QWidget* parent, double lufs, double ceiling) override;
  bool ConfirmWarning(QWidget* parent, const QString& text) override;
  void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
  void Beep() override { ++Beeps; }
  bool OpenUrl(const QUrl& url) override;

  std::deque<std::optional<QString>> FilesToOpen;
  std::deque<std::optional<QString>> FilesToSave;
  std::deque<bool> Confirmations;
  // Answers of the loudness goal dialog; none left counts as cancelled.
  std::deque<std::pair<double, double>> LoudnessGoals;
  std::pair<double, double> LastLoudnessOffer;

  QString LastOpenStart;
  QString LastOpenFilter;
  QString LastSaveStart;
  QString LastSaveFilter;
  QString LastSaveSuffix;
  QStringList Warnings;
  QStringList Messages;
  std::vector<QUrl> OpenedUrls;
  int Beeps = 0;
};

// Presses Stop as soon as the window's long task has started its work, and
// notes the state word the task showed then.
class StopOnceBusy {
 public:
  explicit StopOnceBusy(WindowDriver& window) {
    QObject::connect(&poll_, &QTimer::timeout, [this, &window] {
      if (!window.Working() || stopped_) return;
      stopped_ = true;
      stateWhileBusy_ = window.State();
      window.View().Stop->trigger();
    });
    poll_.start(0);
  }
  bool Stopped() const { return stopped_; }
  const QString& StateWhileBusy() const { return stateWhileBusy_; }

 private:
  QTimer poll_;
  bool stopped_ = false;
  QString stateWhileBusy_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new window, shown offscreen, created with the current settings, and
  // the driver the test reaches it through.
  WindowDriver& CreateWindow();
  // Closes and destroys the window, as quitting does.
  void CloseWindow();

  // Writes `bytes` as a file in the test's folder and returns its path.
  QString WriteFile(const QString& name, const std::string& bytes) const;
  QString FilePath(const QString& name) const;

  // Runs a command as the user would: the idle update has set the
  // command's state before anyone can click it.
  static void Click(const WindowDriver& window, QAction* command) { window.Click(command); }

  // Lets the window's own timer and the device run for a while.
  static void Pump(int milliseconds);
  // Runs events until `done` holds; false when `milliseconds` passed first.
  template <typename Condition>
  static bool PumpUntil(Condition done, int milliseconds);

  QTemporaryDir folder_;
  ScriptedServices services_;
  std::unique_ptr<TFruvowf> window_;
  std::optional<WindowDriver> driver_;
};

template <typename Condition>
bool WindowTest::PumpUntil(Condition done, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// The lines of the window's file information.
inline QStringList InfoLines(const WindowDriver& window) { return window.Info(); }
