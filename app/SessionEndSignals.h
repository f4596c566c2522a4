// Turns the signals that end a session (SIGTERM from a logout or `kill`,
// SIGINT from a terminal's Ctrl+C, SIGHUP from a closed terminal) into a
// call on the thread that created this object, so the program can close
// its window and save its settings the ordinary way instead of dying.
//
// The handler only writes the signal's number into a pipe; a socket
// notifier reads it in the event loop. One object may be active at a time;
// its destruction restores the handlers that were there before.
#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

class SessionEndSignals : public QObject {
 public:
  // Called once for each signal received, from the event loop. It may
  // destroy this object.
  using Handler = std::function<void(int signalNumber)>;

  explicit SessionEndSignals(Handler onSignal, QObject* parent = nullptr);
  ~SessionEndSignals() override;

  // False when the handlers could not be installed (no pipe, or another
  // object is active); the signals then keep their former effect.
  bool IsActive() const { return notifier_ != nullptr; }

 private:
  void ReadPending();

  Handler onSignal_;
  int readFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[3] = {};
};
