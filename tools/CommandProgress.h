// Where a command shows how far it has got: a bar on the terminal when it
// runs alone, the batch's counter when it is one file of many.
#pragma once

#include <memory>

#include "ControlInterfaces.h"

class CommandProgress {
 public:
  virtual ~CommandProgress() = default;
  // A new step of the command ("scanning", "converting", "measuring"),
  // from 0 %; the display lives as long as the step.
  virtual std::unique_ptr<ProgressDisplay> Step(const char* caption) = 0;
};

// A bar on the terminal for each step (ConsoleProgress).
class TerminalProgress : public CommandProgress {
 public:
  std::unique_ptr<ProgressDisplay> Step(const char* caption) override;
};
