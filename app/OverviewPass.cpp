#include "OverviewPass.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

namespace {

// Below the window and the sound device: the thread runs on what CPU and
// disk time they leave, so on a busy machine the picture waits, the sound
// does not.
void YieldToEverything() {
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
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
