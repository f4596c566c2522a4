// Starts the built ruvowf-cli as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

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
  void SetUp() override { saved_ = Coefficients(); }
  void TearDown() override {
    Coefficients() = saved_;
    SoftStart = false;
  }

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

 private:
  FilterCoefficients saved_;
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

// Feeds the tool through a pipe so that the test decides when blocks arrive.
TEST_F(CliProcessTest, CtrlCStopsTheConversionAndKeepsTheOldOutput) {
  const std::string input = folder.Path("in.wav");
  const std::string output = folder.Write("out.wav", "old");
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  // Should the tool end early, writing to the pipe must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  const pid_t pid = Start({"convert", input, output, "--force"});

  // Opening the pipe's writing end fails until the tool opens its end.
  int pipe = -1;
  for (int tries = 0; pipe < 0 && tries < 2000; ++tries) {
    pipe = open(input.c_str(), O_WRONLY | O_NONBLOCK);
    if (pipe < 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(pipe, 0);
  fcntl(pipe, F_SETFL, 0);
  const std::string block = Samples(Music(2048));
  const std::string header = Riff(Fmt(2)).substr(0, 36) + "data" + Le32(400000000);
  ASSERT_EQ(write(pipe, header.data(), header.size()), ssize_t(header.size()));
  ASSERT_EQ(write(pipe, block.data(), block.size()), ssize_t(block.size()));

  // The first block is written; the tool now waits for the second.
  // The conversion writes a temporary file next to the output.
  auto written = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(""))) {
      if (entry.path().filename().string().starts_with(".out.wav.")) return std::size_t(entry.file_size());
    }
    return std::size_t{0};
  };
  for (int tries = 0; tries < 2000 && written() < 44 + block.size(); ++tries) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(written(), 44 + block.size()) << ReadAll(folder.Path("stderr"));
  ASSERT_GT(pid, 0);
  kill(pid, SIGINT);
  std::this_thread::sleep_for(50ms);
  // The block in progress completes, then the stop is seen.
  write(pipe, block.data(), block.size());
  const Finished finished = Wait(pid);
  close(pipe);
  EXPECT_EQ(finished.status, 130);
  EXPECT_EQ(finished.err, "Stopped; nothing was written to " + output + ".\n");
  EXPECT_EQ(ReadAll(output), "old");
  EXPECT_EQ(written(), 0u);
}

}  // namespace
