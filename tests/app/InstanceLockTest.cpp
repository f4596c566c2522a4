#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <optional>
#include <string>

#include "InstanceLock.h"
#include "InstanceTestSupport.h"
#include "UserRuntimeFolder.h"

extern char** environ;

namespace {

// A name of the test's own, so tests never meet each other's locks.
std::string LockName() { return std::string("lock-") + testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(InstanceLock, FirstHoldsItAndASecondFindsItHeld) {
  InstanceLock first(LockName());
  EXPECT_TRUE(first.IsHeld());
  EXPECT_FALSE(first.HeldByAnotherInstance());
  InstanceLock second(LockName());
  EXPECT_FALSE(second.IsHeld());
  EXPECT_TRUE(second.HeldByAnotherInstance());
}

TEST(InstanceLock, ReleasedLockIsTakenByTheNextStart) {
  InstanceLock first(LockName());
  first.Release();
  first.Release();
  EXPECT_FALSE(first.IsHeld());
  InstanceLock next(LockName());
  EXPECT_TRUE(next.IsHeld());
}

TEST(InstanceLock, LocksOfOtherNamesDoNotMeet) {
  InstanceLock first(LockName());
  InstanceLock other(LockName() + "-other");
  EXPECT_TRUE(other.IsHeld());
}

TEST(InstanceLock, LockOfAKilledInstanceIsFree) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock held(LockName());
    const char state = held.IsHeld() ? 'y' : 'n';
    if (::write(ready[1], &state, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(state, 'y');
  EXPECT_TRUE(InstanceLock(LockName()).HeldByAnotherInstance());

  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  InstanceLock next(LockName());
  EXPECT_TRUE(next.IsHeld());
}

// The installer releases the lock and then starts the installed copy; a
// program started while the lock was held must not have taken it along.
TEST(InstanceLock, ProgramStartedByTheHolderDoesNotKeepTheLock) {
  InstanceLock holder(LockName());
  ASSERT_TRUE(holder.IsHeld());
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t started = -1;
  ASSERT_EQ(::posix_spawn(&started, program, nullptr, nullptr, argv, environ), 0);
  holder.Release();
  // The started program drops its copy of the descriptor while it execs,
  // which may finish a moment after posix_spawn returns.
  std::optional<InstanceLock> next;
  for (int tries = 0; tries < 500 && !(next && next->IsHeld()); ++tries) {
    if (tries > 0) ::usleep(10'000);
    next.emplace(LockName());
  }
  EXPECT_TRUE(next->IsHeld());
  EXPECT_EQ(::waitpid(started, nullptr, WNOHANG), 0) << "the started program must still be running";
  ::kill(started, SIGKILL);
  ::waitpid(started, nullptr, 0);
}

TEST(InstanceLock, LinkPlantedAtTheLockFileIsNotFollowed) {
  QTemporaryDir elsewhere;
  const std::string victim = elsewhere.path().toStdString() + "/victim";
  const std::string path = UserRuntimePath(LockName() + ".lock");
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  InstanceLock lock(LockName());
  EXPECT_FALSE(lock.IsHeld());
  // No lock at all is not another instance: the program still starts.
  EXPECT_FALSE(lock.HeldByAnotherInstance());
  struct stat status {};
  EXPECT_NE(::lstat(victim.c_str(), &status), 0);
  ::unlink(path.c_str());
}

TEST(InstanceLock, WithoutAPrivateFolderTheProgramStartsUnlocked) {
  QTemporaryDir temporary;
  const ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
  const ScopedEnvironment tmpdir("TMPDIR", temporary.path().toStdString());
  const std::string fallback = temporary.path().toStdString() + "/ruvowf-" + std::to_string(::geteuid());
  ASSERT_EQ(::mkdir(fallback.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
  InstanceLock lock(LockName());
  EXPECT_FALSE(lock.IsHeld());
  EXPECT_FALSE(lock.HeldByAnotherInstance());
}

}  // namespace
