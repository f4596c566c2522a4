/*
 * Checks where UserRuntimeFolder() and UserRuntimePath() put the program's runtime files. A
 * private folder named by XDG_RUNTIME_DIR is used as it is. When that folder is unusable, a folder
 * of the user's own under TMPDIR is made with mode 0700, and when something unfit already holds
 * that name, the answer is an empty string. The fixture points TMPDIR at a fresh folder, and each
 * test sets or clears XDG_RUNTIME_DIR before it asks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <string>

#include "InstanceTestSupport.h"
#include "UserRuntimeFolder.h"

namespace {

// Reads with lstat, so a link reports itself and not its target. The result holds the type bits as
// well as the permissions, and 0 means the entry can't be read, as when nothing is there.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Each test gets a temporary folder of its own to fall back to.
class UserRuntimeFolderTest : public testing::Test {
 protected:
  std::string Temporary() const { return temporary_.path().toStdString(); }
  std::string Fallback() const { return Temporary() + "/ruvowf-" + std::to_string(::geteuid()); }

  QTemporaryDir temporary_;
  // Declared after temporary_ because its initializer reads that folder's path, and members are
  // built in the order of declaration.
  ScopedEnvironment tmpdir_{"TMPDIR", temporary_.path().toStdString()};
};

TEST_F(UserRuntimeFolderTest, UsesThePrivateRuntimeFolderOfTheSession) {
  const std::string runtime = Temporary() + "/run";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  // The variable ends in a slash, yet the answers below must have none doubled or left over.
  const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime + "/");
  EXPECT_EQ(UserRuntimeFolder(), runtime);
  EXPECT_EQ(UserRuntimePath("ruvowf.lock"), runtime + "/ruvowf.lock");
}

struct UnusableRuntime {
  const char* name;
  std::optional<std::string> value;  // "@" stands for the test's temporary folder
  mode_t mode;                       // of the folder "@/run", when 0 not made
};
void PrintTo(const UnusableRuntime& c, std::ostream* os) { *os << c.name; }

class RuntimeFallbackTest : public UserRuntimeFolderTest, public testing::WithParamInterface<UnusableRuntime> {};

TEST_P(RuntimeFallbackTest, FallsBackToAPrivateFolderOfItsOwn) {
  const UnusableRuntime& runtime = GetParam();
  std::optional<std::string> value = runtime.value;
  if (value && value->front() == '@') value = Temporary() + value->substr(1);
  if (runtime.mode != 0) {
    ASSERT_EQ(::mkdir((Temporary() + "/run").c_str(), 0700), 0);
    // mkdir's mode is cut by the umask (0770 under 022 becomes 0750), so chmod sets the exact bits
    // the case is about.
    ASSERT_EQ(::chmod((Temporary() + "/run").c_str(), runtime.mode), 0);
  }
  const ScopedEnvironment env("XDG_RUNTIME_DIR", value);
  EXPECT_EQ(UserRuntimeFolder(), Fallback());
  EXPECT_EQ(ModeOf(Fallback()), S_IFDIR | 0700);
  // Found again as it was made.
  EXPECT_EQ(UserRuntimeFolder(), Fallback());
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeFallbackTest,
                         testing::Values(UnusableRuntime{"Unset", std::nullopt, 0},
                                         UnusableRuntime{"Empty", std::string(), 0},
                                         UnusableRuntime{"Relative", std::string("run"), 0},
                                         UnusableRuntime{"Missing", std::string("@/run"), 0},
                                         UnusableRuntime{"OpenToOthers", std::string("@/run"), 0755},
                                         UnusableRuntime{"OpenToGroup", std::string("@/run"), 0770}),
                         [](const testing::TestParamInfo<UnusableRuntime>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(UserRuntimeFolderTest, FallbackIsMadePrivateWhateverTheUmask) {
  const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
  // With this umask a plain mkdir of 0700 would give 0500, a folder its owner can't write to.
  const mode_t saved = ::umask(0277);
  // The umask holds for the whole process, so the answer is kept and the umask put back before
  // anything is checked.
  const std::string folder = UserRuntimeFolder();
  ::umask(saved);
  EXPECT_EQ(folder, Fallback());
  EXPECT_EQ(ModeOf(Fallback()), S_IFDIR | 0700);
}

// Whatever someone left at the fallback's name is neither used, followed
// nor changed.
struct PlantedEntry {
  const char* name;
  void (*plant)(const std::string& path, const std::string& elsewhere);
  mode_t expectedMode;  // of the planted entry afterwards (lstat)
};
void PrintTo(const PlantedEntry& c, std::ostream* os) { *os << c.name; }

const PlantedEntry kPlantedEntries[] = {
    {"LinkToAPrivateFolder",
     [](const std::string& path, const std::string& elsewhere) {
       ::mkdir(elsewhere.c_str(), 0700);
       // The target is a private folder of the same user, so the link itself is the only ground
       // for refusal.
       EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
     },
     S_IFLNK | 0777},
    {"LinkToNowhere",
     [](const std::string& path, const std::string& elsewhere) {
       // Nothing is made at the target, so the link dangles: stat would find nothing, while lstat
       // still sees the link.
       EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
     },
     S_IFLNK | 0777},
    {"FolderOpenToOthers",
     [](const std::string& path, const std::string&) {
       ::mkdir(path.c_str(), 0700);
       ::chmod(path.c_str(), 0777);
     },
     S_IFDIR | 0777},
    {"File",
     [](const std::string& path, const std::string&) {
       const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
       ::close(fd);
     },
     S_IFREG | 0600},
};

class PlantedFallbackTest : public UserRuntimeFolderTest, public testing::WithParamInterface<PlantedEntry> {};

TEST_P(PlantedFallbackTest, IsRefusedAndLeftAsItWas) {
  const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
  const std::string elsewhere = Temporary() + "/elsewhere";
  GetParam().plant(Fallback(), elsewhere);
  EXPECT_EQ(UserRuntimeFolder(), std::string());
  EXPECT_EQ(UserRuntimePath("ruvowf.lock"), std::string());
  EXPECT_EQ(ModeOf(Fallback()), GetParam().expectedMode);
  // No lock file was made through the link; 0 also holds where the case never makes this folder.
  EXPECT_EQ(ModeOf(elsewhere + "/ruvowf.lock"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedFallbackTest, testing::ValuesIn(kPlantedEntries),
                         [](const testing::TestParamInfo<PlantedEntry>& info) { return std::string(info.param.name); });

TEST_F(UserRuntimeFolderTest, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  const ScopedEnvironment env("XDG_RUNTIME_DIR", std::nullopt);
  ASSERT_EQ(::mkdir(Fallback().c_str(), 0700), 0);
  // The mode stays 0700, so only the owner can cause the refusal.
  ASSERT_EQ(::chown(Fallback().c_str(), 65534, 65534), 0);
  EXPECT_EQ(UserRuntimeFolder(), std::string());
}

// Unlike a foreign fallback, which ends in an empty answer, a foreign runtime folder sends the
// search on to the fallback.
TEST_F(UserRuntimeFolderTest, RuntimeFolderOfAnotherUserIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
  const std::string runtime = Temporary() + "/run";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
  const ScopedEnvironment env("XDG_RUNTIME_DIR", runtime);
  EXPECT_EQ(UserRuntimeFolder(), Fallback());
}

}  // namespace
