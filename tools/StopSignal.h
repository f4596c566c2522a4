// Turns Ctrl+C (and a polite kill) into a stop request, the way the
// window's Stop command works, while a long command runs.
#pragma once

#include <signal.h>

class StopSignal {
 public:
  // Catches SIGINT and SIGTERM until destroyed. A second signal ends the
  // program at once, for a command stuck waiting on its input.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  static bool Requested();

 private:
  struct sigaction previousInterrupt_;
  struct sigaction previousTerminate_;
};
