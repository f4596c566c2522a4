#include "OverviewPass.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Below the window and the sound device: on a busy machine the picture
// waits, the sound does not.
constexpr int kNiceness = 10;

}  // namespace

void OverviewPass::Start(const std::string& path) {
  Stop();
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, path] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
    // A file that cannot be read whole keeps the part of the picture read.
    overview_.Scan(path, stop_);
    running_.store(false, std::memory_order_release);
  });
}

void OverviewPass::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
  // An empty picture: the bar shows none until the next pass begins.
  overview_.Begin(0);
}
