/*
 * Draws a 40-cell bar on stderr that rewrites its own line, and hands out one such bar for each
 * step of a command.
 */
#include "ConsoleProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "CommandProgress.h"

namespace {
constexpr int kWidth = 40;
}

ConsoleProgress::ConsoleProgress(const char* caption) : caption_(caption), visible_(::isatty(STDERR_FILENO) == 1) {}

ConsoleProgress::~ConsoleProgress() {
  // While shown_ is still -1 nothing has been drawn, so there is no line to end.
  if (visible_ && shown_ >= 0) std::fputc('\n', stderr);
}

void ConsoleProgress::SetPosition(int percent) {
  // Short sources can report more than 100.
  percent = std::clamp(percent, 0, 100);
  if (!visible_ || percent == shown_) return;
  shown_ = percent;
  char bar[kWidth + 1];
  // The division rounds down: 99 % fills 39 of the 40 cells, and only 100 % fills the last one.
  const int filled = percent * kWidth / 100;
  std::fill(bar, bar + filled, '#');
  std::fill(bar + filled, bar + kWidth, '.');
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r%s [%s] %3d%%", caption_, bar, percent);
  std::fflush(stderr);
}

std::unique_ptr<ProgressDisplay> TerminalProgress::Step(const char* caption) {
  return std::make_unique<ConsoleProgress>(caption);
}
