// The pass that draws a file's level over the progress bar: it reads the
// file once more on a thread of its own, at the lowest priority for both the
// processor and the disk, so opening, playing and seeking never wait for it. A new
// file or the window's end stops the pass under way.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "LevelOverview.h"

class OverviewPass {
 public:
  OverviewPass() = default;
  ~OverviewPass() { Stop(); }
  OverviewPass(const OverviewPass&) = delete;
  OverviewPass& operator=(const OverviewPass&) = delete;

  // Stops any pass under way and begins one over `path`.
  void Start(const std::string& path);
  // Stops the pass under way and forgets its picture.
  void Stop();
  // The picture as the pass has it now; empty when no pass was begun.
  const LevelOverview& Overview() const { return overview_; }
  // Whether the pass is still reading.
  bool Running() const { return running_.load(std::memory_order_acquire); }

 private:
  LevelOverview overview_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};
