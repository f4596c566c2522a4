// Starts the single-instance probe as separate processes, as the desktop
// starts the program: the first instance, then second starts beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <memory>

#include "InstanceLock.h"
#include "InstanceTestSupport.h"
#include "OpenChannel.h"
#include "rvfConst.h"

namespace {

// Owns the processes a test starts and collects what they print. They are held through unique_ptr
// so that the references Start returns, and the addresses used as keys in output_, stay valid when
// the vector grows.
class InstanceProcessTest : public testing::Test {
 protected:
  // A first instance runs until it is signalled and would keep the lock into the next test.
  // Waiting after the kill makes sure that it has really gone.
  void TearDown() override {
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QProcess& Start(const QStringList& arguments = {}) {
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes_.back();
    process.start(QStringLiteral(RUVOWF_INSTANCE_PROBE), arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    return process;
  }

  // The first instance, once it serves the channel.
  QProcess& StartFirst() {
    QProcess& first = Start();
    // The probe takes the lock before it listens, so a second start made earlier could find the
    // lock held but nobody on the channel.
    EXPECT_TRUE(WaitForLine(first, "ready"));
    return first;
  }

  // Runs a second start to its end; returns its exit code.
  int RunSecond(const QStringList& arguments) {
    QProcess& second = Start(arguments);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(second.waitForFinished(10000));
    RecordProperty("second_start_ms", static_cast<int>(timer.elapsed()));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // A second start prints nothing; output here would mean that it had become a first instance
    // itself.
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
    return second.exitCode();
  }

  // Waits until `process` has printed `line`; every line it printed so far
  // is kept in output_.
  bool WaitForLine(QProcess& process, const QByteArray& line) {
    QElapsedTimer timer;
    timer.start();
    while (!Lines(process).contains(line)) {
      if (timer.hasExpired(10000)) return false;
      // Waits in slices of at most 100 ms, so the ten-second limit is still checked when the
      // process stays silent.
      process.waitForReadyRead(100);
    }
    return true;
  }

  // Reading drains the process's buffer, so the output is accumulated in output_ and split afresh
  // on each call.
  QList<QByteArray> Lines(QProcess& process) {
    output_[&process] += process.readAllStandardOutput();
    QList<QByteArray> lines = output_[&process].split('\n');
    // The piece after the last newline is empty or an unfinished line: "ready\nop" yields just
    // "ready", while "op" stays in output_ until its rest arrives.
    lines.removeLast();
    return lines;
  }

  std::vector<std::unique_ptr<QProcess>> processes_;
  std::map<QProcess*, QByteArray> output_;
};

TEST_F(InstanceProcessTest, SecondStartHandsItsPathToTheFirstAndEnds) {
  QProcess& first = StartFirst();
  EXPECT_EQ(RunSecond({QStringLiteral("/music/my songs/a b.wav")}), 0);
  ASSERT_TRUE(WaitForLine(first, "open /music/my songs/a b.wav"));
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(InstanceProcessTest, SecondStartWithoutArgumentsChangesNothing) {
  QProcess& first = StartFirst();
  EXPECT_EQ(RunSecond({}), 0);
  EXPECT_EQ(RunSecond({QString()}), 0);
  // This start acts as a marker: once its line has arrived, the exact list below shows that the
  // two starts before it added none.
  EXPECT_EQ(RunSecond({QStringLiteral("/b.wav")}), 0);
  ASSERT_TRUE(WaitForLine(first, "open /b.wav"));
  EXPECT_EQ(Lines(first), (QList<QByteArray>{"ready", "open /b.wav"}));
}

TEST_F(InstanceProcessTest, SecondStartEndsWhenTheFirstDoesNotAnswer) {
  // The test itself holds the lock but opens no channel, so the second start finds an instance
  // that cannot be reached and must still end in time with code 0.
  InstanceLock silentFirst(InstanceLockName);
  ASSERT_TRUE(silentFirst.IsHeld());
  EXPECT_EQ(RunSecond({QStringLiteral("/a.wav")}), 0);
}

TEST_F(InstanceProcessTest, KilledFirstInstanceLeavesNoStaleLockOrSocket) {
  QProcess& first = StartFirst();
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  // The old process must be dead before the next start, or that one would find the lock held. Its
  // "ready" then shows that it could listen although SIGKILL allowed no cleanup.
  ASSERT_TRUE(first.waitForFinished(5000));

  QProcess& next = StartFirst();
  EXPECT_EQ(RunSecond({QStringLiteral("/a.wav")}), 0);
  EXPECT_TRUE(WaitForLine(next, "open /a.wav"));
}

class SessionEndProcessTest : public InstanceProcessTest, public testing::WithParamInterface<int> {};

TEST_P(SessionEndProcessTest, EndsTheFirstInstanceThroughItsEventLoop) {
  QProcess& first = StartFirst();
  ::kill(static_cast<pid_t>(first.processId()), GetParam());
  ASSERT_TRUE(first.waitForFinished(5000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  // "ended" is printed after the event loop returns, so this order shows that the signal was
  // handled and led to an ordinary quit.
  EXPECT_EQ(Lines(first), (QList<QByteArray>{"ready", "signal " + QByteArray::number(GetParam()), "ended"}));
  struct stat status {};
  EXPECT_NE(::lstat(OpenChannelPath(DdeServiceName).c_str(), &status), 0) << "the socket file must be gone";
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndProcessTest, testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
