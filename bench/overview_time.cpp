// How long the progress bar's overview takes to read a file, and the CPU it
// uses, on the thread and at the priority the window gives it.
//   overview_time FILE...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "LevelOverview.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: overview_time FILE...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    LevelOverview overview;
    const std::atomic<bool> stop{false};
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const TaskResult result = overview.Scan(argv[i], stop);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const LevelOverview::Picture picture = overview.Take(LevelOverview::kColumns);
    std::printf("%s: %s in %.2f s (CPU %.2f s), %zu columns\n", argv[i], result.IsDone() ? "read" : "NOT read whole",
                wall.count(), CpuSeconds() - cpuBefore, picture.Columns.size());
  }
  return 0;
}
