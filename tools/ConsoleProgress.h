// A progress bar on the terminal, drawn only when stderr is one.
#pragma once

#include "ControlInterfaces.h"

class ConsoleProgress : public ProgressDisplay {
 public:
  explicit ConsoleProgress(const char* caption);
  // Ends the bar's line so that later messages start on their own.
  ~ConsoleProgress() override;
  ConsoleProgress(const ConsoleProgress&) = delete;
  ConsoleProgress& operator=(const ConsoleProgress&) = delete;

  // Redraws only when the whole percentage changes.
  void SetPosition(int percent) override;

 private:
  const char* caption_;
  bool visible_;
  int shown_ = -1;
};
