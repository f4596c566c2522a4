// Starts the built ruvowf-cli as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "DamagedFixtures.h"
#include "DirectConversion.h"
#include "WaveFixtures.h"

extern char** environ;

namespace {

using namespace wavefixtures;
using namespace std::chrono_literals;

struct Finished {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

class CliProcessTest : public testing::Test {
 protected:
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {RUVOWF_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, folder.Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, folder.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Waits at most 20 seconds, then kills the tool.
  Finished Wait(pid_t pid) {
    Finished finished;
    int status = 0;
    for (int tries = 0; waitpid(pid, &status, WNOHANG) == 0; ++tries) {
      if (tries == 2000) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "ruvowf-cli did not end";
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.out = ReadAll(folder.Path("stdout"));
    finished.err = ReadAll(folder.Path("stderr"));
    return finished;
  }

  Finished Run(const std::vector<std::string>& args) { return Wait(Start(args)); }

  TempFolder folder;
};

std::vector<std::int16_t> Music(std::size_t frames) {
  std::vector<std::int16_t> samples(2 * frames);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i / 2) / 44100;
    samples[i] = std::int16_t(
        std::lround(15000 * std::sin(6.2831853 * (i % 2 ? 97 : 131) * t) + 7000 * std::sin(6.2831853 * 2900 * t)));
  }
  return samples;
}

TEST_F(CliProcessTest, VersionAndHelp) {
  Finished version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("ruvowf-cli ") + RUVOWF_VERSION + "\n");
  Finished help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  EXPECT_EQ(Run({"convert"}).status, 2);
}

TEST_F(CliProcessTest, ConvertWritesWhatTheLibraryWrites) {
  const std::string input = folder.Write("in.wav", Wav(2, Music(100000)));
  const Finished cli = Run({"convert", input, folder.Path("cli.wav"), "--level", "80", "--tesvia", "2", "--balance",
                            "-60", "--channels", "mono"});
  ASSERT_EQ(cli.status, 0) << cli.err;
  EXPECT_EQ(cli.out, "");
  ConvertLikeTheWindow(input, folder.Path("window.wav"), {20, 75, -60, false, true, false, false});
  EXPECT_TRUE(ReadAll(folder.Path("cli.wav")) == ReadAll(folder.Path("window.wav")));

  const Finished level = Run({"convert", input, folder.Path("auto.wav"), "--auto-level"});
  ASSERT_EQ(level.status, 0) << level.err;
  ConvertLikeTheWindow(input, folder.Path("window-auto.wav"), {50, 50, 0, false, true, true, true});
  EXPECT_TRUE(ReadAll(folder.Path("auto.wav")) == ReadAll(folder.Path("window-auto.wav")));
}

TEST_F(CliProcessTest, FailuresEndWithAMessageAndAnErrorStatus) {
  const std::string input = folder.Write("in.wav", Wav(2, Music(1000)));
  const std::string output = folder.Write("out.wav", "old");
  const Finished exists = Run({"convert", input, output});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, output + " exists; add --force to overwrite it.\n");
  EXPECT_EQ(ReadAll(output), "old");
  const std::string junk = folder.Write("junk.wav", std::string("RIFF\x10\0\0\0WAVEjunk\4\0\0\0abcd", 24));
  const Finished bad = Run({"info", junk});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, junk + " ..can not open.\n" + junk + " ReadWaveHdr:\"fmt \" not found\n");
}

// The bytes the conversion of `pid` has written so far: its output has no
// name until it is complete, so it is found among the process's open files.
std::size_t PendingBytes(pid_t pid, const std::string& folder) {
  std::error_code ignored;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.starts_with(folder) && target.ends_with("(deleted)")) {
      return std::size_t(std::filesystem::file_size(entry.path(), ignored));
    }
  }
  return 0;
}

// A long source that costs no disk: a header declaring 400 MB of samples
// and a sparse file that reads as silence.
class InterruptedConversion : public CliProcessTest, public testing::WithParamInterface<int> {};

// Ctrl+C stops the conversion; a kill ends the program wherever it is. Either
// way the old output stays and nothing else is left in its folder.
TEST_P(InterruptedConversion, KeepsTheOldOutputAndLeavesNothingElse) {
  const int signal = GetParam();
  const std::string input = folder.Path("in.wav");
  const std::string output = folder.Write("out.wav", "old");
  const std::uint32_t dataBytes = 400000000;
  folder.Write("in.wav", Riff(Fmt(2)).substr(0, 36) + "data" + Le32(dataBytes));
  ASSERT_EQ(truncate(input.c_str(), 44 + off_t{dataBytes}), 0);
  const pid_t pid = Start({"convert", input, output, "--force"});
  ASSERT_GT(pid, 0);
  const std::string where = folder.Path("");
  for (int tries = 0; tries < 20000 && PendingBytes(pid, where) < 44 + 8192; ++tries) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(PendingBytes(pid, where), 44u + 8192) << ReadAll(folder.Path("stderr"));
  kill(pid, signal);
  const Finished finished = Wait(pid);
  if (signal == SIGINT) {
    EXPECT_EQ(finished.status, 130);
    EXPECT_EQ(finished.err, "Stopped; nothing was written to " + output + ".\n");
  } else {
    EXPECT_EQ(finished.status, 128 + SIGKILL);
  }
  EXPECT_EQ(ReadAll(output), "old");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(where)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"in.wav", "out.wav", "stderr", "stdout"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedConversion, testing::Values(SIGINT, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT ? std::string("CtrlC") : std::string("Kill");
                         });

// ---- Batches ----

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string child = entry.path().filename();
    if (child.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...": the name may hold anything but ends at
    // the last parenthesis.
    const std::string stat = ReadAll("/proc/" + child + "/stat");
    const std::size_t end = stat.rfind(") ");
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 2));
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) children.push_back(std::stoi(child));
  }
  return children;
}

// Waits, at most 20 seconds, until a worker of batch `pid` has written more
// than `bytes` of its pending output into `folder`.
bool AWorkerWritesMoreThan(pid_t pid, const std::string& folder, std::size_t bytes) {
  for (int tries = 0; tries < 20000; ++tries) {
    std::this_thread::sleep_for(1ms);
    for (const pid_t worker : ChildrenOf(pid)) {
      if (PendingBytes(worker, folder) > bytes) return true;
    }
  }
  return false;
}

// Every good file is converted as it would be alone; the damaged one is
// named with its reason, leaves no output and fails the batch.
TEST_F(CliProcessTest, ABatchConvertsTheGoodFilesAndNamesTheBadOne) {
  const std::string first = folder.Write("first.wav", Wav(2, Music(60000)));
  const std::string damaged = folder.Write("damaged.flac", damagedfixtures::DamagedFlac());
  const std::string second = folder.Write("second.wav", Wav(2, Music(25000)));
  const std::string out = folder.Path("out");
  const Finished batch = Run({"convert", first, damaged, second, "--out-dir", out, "-j", "2", "--tesvia", "4"});
  EXPECT_EQ(batch.status, 1) << batch.err;
  EXPECT_EQ(Names(out), (std::set<std::string>{"first.wav", "second.wav"}));
  for (const char* name : {"first", "second"}) {
    const std::string alone = folder.Path(std::string(name) + "-alone.wav");
    ASSERT_EQ(Run({"convert", folder.Path(std::string(name) + ".wav"), alone, "--tesvia", "4"}).status, 0);
    EXPECT_TRUE(ReadAll(out + "/" + name + ".wav") == ReadAll(alone)) << name;
  }
  EXPECT_NE(batch.err.find(damaged + ": Conversion failed; nothing was written to " + out + "/damaged.wav."),
            std::string::npos)
      << batch.err;
  EXPECT_TRUE(batch.err.ends_with("\n2 converted, 1 failed, 0 stopped\n")) << batch.err;
}

TEST_F(CliProcessTest, ABatchOfLevelsPrintsEachAfterItsName) {
  const std::string loud = folder.Write("loud.wav", Wav(2, Music(30000)));
  const std::string missing = folder.Path("missing.wav");
  const Finished alone = Run({"level", loud});
  ASSERT_EQ(alone.status, 0);
  const Finished batch = Run({"level", loud, missing, loud});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.out, loud + ": " + alone.out + loud + ": " + alone.out);
  EXPECT_NE(batch.err.find(missing + " is not found."), std::string::npos) << batch.err;
  EXPECT_TRUE(batch.err.ends_with("2 scanned, 1 failed, 0 stopped\n")) << batch.err;
}

// Two inputs that would write one output: nothing starts, not even the
// output folder.
TEST_F(CliProcessTest, ABatchRefusesTwoInputsOfTheSameName) {
  std::filesystem::create_directory(folder.Path("mp3"));
  const std::string a = folder.Write("song.wav", Wav(2, Music(1000)));
  const std::string b = folder.Write("mp3/song.wav", Wav(2, Music(1000)));
  const std::string out = folder.Path("out");
  const Finished batch = Run({"convert", a, b, "--out-dir", out});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, a + " and " + b + " would both be written to " + out + "/song.wav; nothing was converted.\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A batch of three files converted one at a time: a quick one, one that
// would take long (a header declaring 400 MB of samples over a sparse file)
// and another.
class BatchTest : public CliProcessTest {
 protected:
  struct BatchUnderWay {
    pid_t pid = -1;  // -1 when the long file's conversion was not seen
    std::string quick, endless, out;
  };

  // Starts the batch and returns once it works on the long file (the
  // quick one is done then).
  BatchUnderWay StartBatchUnderWay() {
    BatchUnderWay batch{-1, folder.Write("quick.wav", Wav(2, Music(20000))), folder.Path("endless.wav"),
                        folder.Path("out")};
    const std::uint32_t dataBytes = 400000000;
    folder.Write("endless.wav", Riff(Fmt(2)).substr(0, 36) + "data" + Le32(dataBytes));
    if (truncate(batch.endless.c_str(), 44 + off_t{dataBytes}) != 0) return batch;
    const std::string later = folder.Write("later.wav", Wav(2, Music(20000)));
    const pid_t pid = Start({"convert", batch.quick, batch.endless, later, "--out-dir", batch.out, "-j", "1"});
    // A pending output larger than the whole quick one can only be the
    // long one's.
    if (pid > 0 && AWorkerWritesMoreThan(pid, batch.out, 1000000)) batch.pid = pid;
    return batch;
  }
};

// A stop sent to the batch alone reaches the file under way; the finished
// file stays, whole, and nothing else is left in the output folder.
TEST_F(BatchTest, AStoppedBatchKeepsOnlyTheFinishedOutputs) {
  const BatchUnderWay batch = StartBatchUnderWay();
  ASSERT_GT(batch.pid, 0) << ReadAll(folder.Path("stderr"));
  const pid_t pid = batch.pid;
  const std::string &quick = batch.quick, &endless = batch.endless, &out = batch.out;
  kill(pid, SIGINT);
  const Finished finished = Wait(pid);
  EXPECT_EQ(finished.status, 130);
  EXPECT_EQ(finished.err, endless + ": Stopped; nothing was written to " + out + "/endless.wav.\n" +
                              "1 converted, 0 failed, 2 stopped\n");
  EXPECT_EQ(Names(out), std::set<std::string>{"quick.wav"});
  const std::string alone = folder.Path("quick-alone.wav");
  ASSERT_EQ(Run({"convert", quick, alone}).status, 0);
  EXPECT_TRUE(ReadAll(out + "/quick.wav") == ReadAll(alone));
}

// A batch killed outright, or stopped by SIGTERM, leaves no worker behind: the
// test takes the batch's orphans in (as their subreaper) and finds none
// running, and no output but the finished one.
class EndedBatch : public BatchTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // Reaps the orphans of the ended batch and returns how each ended. One
  // still running after 20 seconds is killed and reported.
  static std::vector<int> ReapOrphans() {
    std::vector<int> ended;
    for (int tries = 0;; ++tries) {
      int status = 0;
      const pid_t orphan = waitpid(-1, &status, WNOHANG);
      if (orphan > 0) {
        ended.push_back(status);
        continue;
      }
      if (orphan < 0) return ended;  // no child left
      if (tries == 2000) {
        for (const pid_t running : ChildrenOf(getpid())) {
          ADD_FAILURE() << "a worker outlived its batch: " << ReadAll("/proc/" + std::to_string(running) + "/cmdline");
          kill(running, SIGKILL);
        }
        tries = 0;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
};

TEST_P(EndedBatch, LeavesNoWorkerRunningAndOnlyTheFinishedOutputs) {
  const int signal = GetParam();
  const BatchUnderWay batch = StartBatchUnderWay();
  ASSERT_GT(batch.pid, 0) << ReadAll(folder.Path("stderr"));
  kill(batch.pid, signal);
  const Finished finished = Wait(batch.pid);
  const std::vector<int> orphans = ReapOrphans();
  if (signal == SIGKILL) {
    EXPECT_EQ(finished.status, 128 + SIGKILL);
    // The worker under way died with the batch, by the signal that cannot
    // be caught, before it could add its output.
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_TRUE(WIFSIGNALED(orphans[0]) && WTERMSIG(orphans[0]) == SIGKILL) << orphans[0];
  } else {
    EXPECT_EQ(finished.status, 130);
    EXPECT_EQ(finished.err, batch.endless + ": Stopped; nothing was written to " + batch.out + "/endless.wav.\n" +
                                "1 converted, 0 failed, 2 stopped\n");
    EXPECT_TRUE(orphans.empty());
  }
  EXPECT_EQ(Names(batch.out), std::set<std::string>{"quick.wav"});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBatch, testing::Values(SIGKILL, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGKILL ? std::string("Killed") : std::string("Terminated");
                         });

// A name with a newline would split the batch's lines: each file's messages
// and results stay on lines of their own, after the name quoted as bash's
// $'...'.
TEST_F(CliProcessTest, ABatchPrintsNamesWithControlCharactersQuoted) {
  const std::string good = folder.Write("good.wav", Wav(2, Music(20000)));
  const std::string damaged = folder.Write("bad\nname.flac", damagedfixtures::DamagedFlac());
  const std::string printed = "$'" + folder.Path("bad\\nname.flac'");
  const std::string out = folder.Path("out");
  const Finished batch = Run({"convert", good, damaged, "--out-dir", out, "-j", "1"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(Names(out), std::set<std::string>{"good.wav"});
  std::istringstream lines(batch.err);
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  ASSERT_EQ(said.size(), 3u) << batch.err;
  EXPECT_TRUE(said[0].starts_with(printed + ": Decoding: " + printed + " is damaged: ")) << said[0];
  EXPECT_EQ(said[1], printed + ": Conversion failed; nothing was written to $'" + out + "/bad\\nname.wav'.");
  EXPECT_EQ(said[2], "1 converted, 1 failed, 0 stopped");

  const std::string other = folder.Write("level\tone.wav", Wav(2, Music(20000)));
  const Finished alone = Run({"level", good});
  const Finished levels = Run({"level", good, other, "-j", "1"});
  EXPECT_EQ(levels.status, 0) << levels.err;
  EXPECT_EQ(levels.out, good + ": " + alone.out + "$'" + folder.Path("level\\tone.wav'") + ": " + alone.out);
}

}  // namespace
