#include "OverviewPass.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

namespace {

// Below the window and the sound device: the lowest share of the processor
// a thread can have and still go on while a busy machine runs other work,
// and the disk's idle class, so the sound never waits for the picture.
void YieldToEverything() {
  constexpr int kLowestNiceness = 19;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNiceness);
  constexpr int kWhoProcess = 1;  // one thread, named by its id
  constexpr int kClassIdle = 3;
  constexpr int kClassShift = 13;
  syscall(SYS_ioprio_set, kWhoProcess, gettid(), kClassIdle << kClassShift);
}

}  // namespace

void OverviewPass::Start(const std::string& path) {
  Stop();
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this, path] {
    YieldToEverything();
    // A file that cannot be read whole keeps the part of the picture read;
    // nothing that goes wrong here may end the program.
    try {
      overview_.Scan(path, stop_);
    } catch (const std::exception&) {
    }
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
