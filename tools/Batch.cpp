#include "Batch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <sstream>

#include "CliCommands.h"
#include "CliFailure.h"
#include "CliOptions.h"
#include "CommandProgress.h"
#include "PrintableName.h"
#include "StopSignal.h"

namespace {

using Clock = std::chrono::steady_clock;

// How far each file has got, in thousandths, in memory the workers share
// with the batch.
class SharedCounters {
 public:
  static_assert(std::atomic<int>::is_always_lock_free, "the counters are shared between processes");

  explicit SharedCounters(std::size_t count) : bytes_(std::max<std::size_t>(count, 1) * sizeof(std::atomic<int>)) {
    void* memory = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    counters_ = static_cast<std::atomic<int>*>(memory);
    for (std::size_t i = 0; i < count; ++i) new (&counters_[i]) std::atomic<int>(0);
  }
  ~SharedCounters() { ::munmap(counters_, bytes_); }
  SharedCounters(const SharedCounters&) = delete;
  SharedCounters& operator=(const SharedCounters&) = delete;

  std::atomic<int>& operator[](std::size_t index) { return counters_[index]; }

 private:
  std::size_t bytes_;
  std::atomic<int>* counters_ = nullptr;
};

// A worker's progress: its steps (a scan, then the conversion) share the
// file's thousandths evenly, and the count never goes back (a loudness goal
// runs its measuring passes through one step).
class CounterProgress : public CommandProgress {
 public:
  CounterProgress(std::atomic<int>& counter, int steps) : counter_(counter), steps_(steps) {}

  std::unique_ptr<ProgressDisplay> Step(const char*) override {
    const int first = std::min(started_++, steps_ - 1) * 1000 / steps_;
    return std::make_unique<Display>(counter_, first, 1000 / steps_);
  }

 private:
  class Display : public ProgressDisplay {
   public:
    Display(std::atomic<int>& counter, int first, int span) : counter_(counter), first_(first), span_(span) {}
    void SetPosition(int percent) override {
      const int value = first_ + std::clamp(percent, 0, 100) * span_ / 100;
      int shown = counter_.load(std::memory_order_relaxed);
      while (value > shown && !counter_.compare_exchange_weak(shown, value, std::memory_order_relaxed)) {
      }
    }

   private:
    std::atomic<int>& counter_;
    int first_;
    int span_;
  };

  std::atomic<int>& counter_;
  int steps_;
  int started_ = 0;
};

int StepsOf(const CliOptions& options) {
  if (options.Command == CliCommand::Level) return options.Measure ? 2 : 1;
  return options.AutoLevel ? 2 : 1;
}

void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// A file under way: its worker, and what the worker has said so far (its
// results, a NUL, its messages).
struct Worker {
  std::size_t index;
  pid_t pid;
  int pipe;
  std::string said;
  bool ended = false;  // the pipe is closed: the worker has exited
};

// Starts the worker of file `index`: it runs the one-file command and
// hands back what it printed.
Worker Launch(const CliOptions& one, std::size_t index, SharedCounters& counters) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw CliFailure(std::string("a worker cannot be started: ") + std::strerror(errno));
  // Nothing buffered may be printed twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t batch = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    throw CliFailure(std::string("a worker cannot be started: ") + std::strerror(error));
  }
  if (pid == 0) {
    // The worker dies with the batch, at once, so that a batch killed
    // outright leaves no worker that would go on and add its output later;
    // a killed worker leaves no output (it has no name until it is
    // complete). The signal follows the thread that forked, which runs the
    // batch to its end; the batch may have died before the request.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != batch) ::_exit(kExitStopped);
    ::close(fds[0]);
    std::ostringstream out;
    std::ostringstream err;
    CounterProgress progress(counters[index], StepsOf(one));
    const int status = RunFileCommand(one, out, err, progress);
    std::string said = out.str();
    said += '\0';
    said += err.str();
    WriteAll(fds[1], said);
    ::_exit(status);
  }
  ::close(fds[1]);
  return {index, pid, fds[0], {}, false};
}

// Takes what the workers have written, waiting at most `waitMs`.
void Collect(std::vector<Worker>& workers, int waitMs) {
  std::vector<pollfd> polled;
  for (const Worker& worker : workers) polled.push_back({worker.pipe, POLLIN, 0});
  if (::poll(polled.data(), polled.size(), waitMs) <= 0) return;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    if (!polled[i].revents) continue;
    char buffer[4096];
    const ssize_t got = ::read(workers[i].pipe, buffer, sizeof buffer);
    if (got > 0) {
      workers[i].said.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      workers[i].ended = true;
    }
  }
}

// Lines of `text`, each put after `prefix` unless it starts with it.
void PrintLines(std::ostream& stream, const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) == 0) {
      stream << line << '\n';
    } else {
      stream << prefix << ": " << line << '\n';
    }
  }
}

class ProgressLine {
 public:
  ProgressLine(const char* doing, std::vector<double> weights)
      : doing_(doing), weights_(std::move(weights)), shown_(::isatty(STDERR_FILENO) == 1) {
    for (double weight : weights_) total_ += weight;
  }

  // `fractions[i]`: how far file i has got, 0 to 1.
  void Draw(const std::vector<double>& fractions, std::size_t filesDone) {
    if (!shown_) return;
    double done = 0;
    for (std::size_t i = 0; i < fractions.size(); ++i) done += weights_[i] * fractions[i];
    const double fraction = total_ > 0 ? done / total_ : 0;
    char line[160];
    int length = std::snprintf(line, sizeof line, "%s: %zu of %zu files done, %d%%", doing_, filesDone, weights_.size(),
                               static_cast<int>(fraction * 100));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    if (fraction > 0.01 && elapsed > 1) {
      const auto left = static_cast<long>(elapsed * (1 - fraction) / fraction + 0.5);
      length += std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), ", about %ld:%02ld left",
                              left / 60, left % 60);
    }
    std::fprintf(stderr, "\r%s%*s", line, std::max(0, width_ - length), "");
    std::fflush(stderr);
    width_ = length;
  }

  // Before any other line is printed.
  void Clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", width_, "");
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  const char* doing_;
  std::vector<double> weights_;
  double total_ = 0;
  bool shown_;
  int width_ = 0;
  Clock::time_point start_ = Clock::now();
};

// A worker still under way this long after a stop was asked gets a stop of
// its own: the stop reached the batch alone (a kill of its process, not
// Ctrl+C at the terminal, which reaches every worker at once).
constexpr auto kStopGrace = std::chrono::milliseconds(500);

}  // namespace

std::vector<std::string> BatchOutputs(const CliOptions& options) {
  std::vector<std::string> outputs;
  std::map<std::string, std::string> writers;  // output -> the input that writes it
  for (const std::string& input : options.Inputs) {
    const std::string output =
        (std::filesystem::path(options.OutDir) / std::filesystem::path(input).stem()).string() + ".wav";
    const auto [at, added] = writers.emplace(output, input);
    if (!added) {
      throw CliFailure(PrintableName(at->second) + " and " + PrintableName(input) + " would both be written to " +
                       PrintableName(output) + "; nothing was converted.");
    }
    outputs.push_back(output);
  }
  return outputs;
}

int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
  const bool converting = options.Command == CliCommand::Convert;
  std::vector<std::string> outputs;
  if (converting) {
    outputs = BatchOutputs(options);
    std::error_code error;
    std::filesystem::create_directories(options.OutDir, error);
    if (!std::filesystem::is_directory(options.OutDir)) {
      throw CliFailure(PrintableName(options.OutDir) +
                       " can not be created: " + (error ? error.message() : std::string("it is not a folder")));
    }
  }
  const std::size_t count = options.Inputs.size();
  long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t jobs = std::min<std::size_t>(
      count, options.JobCount > 0 ? options.JobCount : static_cast<std::size_t>(std::max(1L, cores)));

  // Files are weighed by their size for the progress line.
  std::vector<double> weights;
  for (const std::string& input : options.Inputs) {
    struct stat info {};
    weights.push_back(::stat(input.c_str(), &info) == 0 ? std::max<double>(1, static_cast<double>(info.st_size)) : 1);
  }
  ProgressLine progress(converting ? "converting" : "scanning", weights);
  SharedCounters counters(count);
  std::vector<double> fractions(count, 0);

  StopSignal stop;
  std::optional<Clock::time_point> stopAsked;
  bool stopsSent = false;
  std::vector<Worker> workers;
  std::size_t next = 0;
  std::size_t done = 0, failed = 0, stopped = 0, finished = 0;
  for (;;) {
    if (StopSignal::Requested() && !stopAsked) stopAsked = Clock::now();
    if (workers.empty() && (next == count || stopAsked)) break;
    while (!stopAsked && workers.size() < jobs && next < count) {
      CliOptions one = options;
      one.Input = options.Inputs[next];
      one.Inputs = {one.Input};
      one.OutDir.clear();
      if (converting) one.Output = outputs[next];
      try {
        workers.push_back(Launch(one, next, counters));
      } catch (const CliFailure& failure) {
        progress.Clear();
        err << PrintableName(one.Input) << ": " << failure.what() << '\n';
        ++failed;
        ++finished;
        fractions[next] = 1;
      }
      ++next;
    }
    Collect(workers, 100);
    if (stopAsked && !stopsSent && Clock::now() - *stopAsked > kStopGrace) {
      for (const Worker& worker : workers) ::kill(worker.pid, SIGTERM);
      stopsSent = true;
    }
    for (auto worker = workers.begin(); worker != workers.end();) {
      if (!worker->ended) {
        fractions[worker->index] = counters[worker->index].load(std::memory_order_relaxed) / 1000.0;
        ++worker;
        continue;
      }
      int status = 0;
      while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
      }
      ::close(worker->pipe);
      const std::string input = PrintableName(options.Inputs[worker->index]);
      const std::size_t split = std::min(worker->said.find('\0'), worker->said.size());
      progress.Clear();
      PrintLines(out, worker->said.substr(0, split), input);
      out.flush();
      if (split < worker->said.size()) PrintLines(err, worker->said.substr(split + 1), input);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ++done;
      } else if ((WIFEXITED(status) && WEXITSTATUS(status) == kExitStopped) ||
                 (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM))) {
        ++stopped;
      } else {
        ++failed;
        if (WIFSIGNALED(status)) err << input << ": the worker ended on signal " << WTERMSIG(status) << '\n';
      }
      err.flush();
      fractions[worker->index] = 1;
      ++finished;
      worker = workers.erase(worker);
    }
    progress.Draw(fractions, finished);
  }
  progress.Clear();
  stopped += count - next;
  err << done << (converting ? " converted, " : " scanned, ") << failed << " failed, " << stopped << " stopped\n";
  if (failed > 0) return kExitFailure;
  return stopped > 0 ? kExitStopped : 0;
}
