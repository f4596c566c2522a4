// CPU cost of playback itself, without the filter: a 30-second 44100 Hz
// stereo signal played through TMWaveOut and SDL's "dummy" driver, which
// consumes sound at a real card's pace without any hardware.
//
// Reports the CPU time of the thread that runs the component (event loop,
// done notifications, the handler copying each block from memory) and of
// SDL's audio thread (the callback plus the dummy driver's own loop, so an
// upper bound for the callback), per second of playback.
//
//   wavedev_bench [seconds]
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TMWaveOut.h"

namespace {

double ThreadSeconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return NAN;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU clock of another thread of this process, from its kernel id (the
// encoding pthread_getcpuclockid uses).
clockid_t ThreadClock(pid_t tid) { return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u); }

// SDL names its playback thread "SDLAudioP<n>".
pid_t FindSdlAudioThread() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("SDLAudioP", 0) == 0) found = static_cast<pid_t>(std::atoi(entry->d_name));
  }
  closedir(tasks);
  return found;
}

double ProcessSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  constexpr std::uint32_t kRate = 44100;

  std::vector<std::int16_t> signal(static_cast<std::size_t>(seconds) * kRate * 2);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i / 2) * 0.0627));
  }

  TMWaveOut out;
  out.AssignFormat(2, kRate, 16);
  out.SetBufSize1(static_cast<std::uint16_t>(kRate / 10));
  std::size_t position = 0;
  out.OnNewData = [&](TMWaveS&, std::int32_t siz, TMWaveHDR& block, bool& uf) {
    const std::size_t words = std::min<std::size_t>(static_cast<std::size_t>(siz) * 2, signal.size() - position);
    if (words == 0) return;
    std::memcpy(block.Samples16(), signal.data() + position, words * 2);
    std::memset(block.Samples16() + words, 0, (static_cast<std::size_t>(siz) * 2 - words) * 2);
    position += words;
    uf = true;
  };
  out.OnDataEnd = [&](TMWaveOut& sender) {
    sender.SetEnabled(false);
    app.quit();
  };

  const double guiStart = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID);
  const double processStart = ProcessSeconds();
  out.SetEnabled(true);
  if (!out.Enabled()) {
    std::fprintf(stderr, "sound device cannot be opened (%d): %s\n", out.OpenResult(),
                 out.DeviceHandle()->LastError().c_str());
    return 1;
  }
  const pid_t audioThread = FindSdlAudioThread();
  const clockid_t audioClock = ThreadClock(audioThread);
  const double audioStart = audioThread ? ThreadSeconds(audioClock) : NAN;
  double audioEnd = NAN;
  // Read the audio thread's clock just before the device is closed with it.
  const auto previousEnd = out.OnDataEnd;
  out.OnDataEnd = [&](TMWaveOut& sender) {
    if (audioThread) audioEnd = ThreadSeconds(audioClock);
    previousEnd(sender);
  };
  QTimer::singleShot((seconds + 30) * 1000, &app, [&] {
    std::fprintf(stderr, "playback did not end\n");
    app.exit(1);
  });
  if (app.exec() != 0) return 1;
  const double gui = ThreadSeconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
  const double process = ProcessSeconds() - processStart;
  const double audio = audioEnd - audioStart;

  std::printf("played %d s of 44100 Hz stereo through SDL's dummy driver\n", seconds);
  std::printf("component thread: %8.3f ms CPU per second of playback (%.3f%% of one core)\n", gui * 1000 / seconds,
              gui * 100 / seconds);
  std::printf("SDL audio thread: %8.3f ms CPU per second of playback (%.3f%% of one core)\n", audio * 1000 / seconds,
              audio * 100 / seconds);
  std::printf("whole process:    %8.3f ms CPU per second of playback (%.3f%% of one core)\n", process * 1000 / seconds,
              process * 100 / seconds);
  return 0;
}
