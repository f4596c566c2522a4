// The real program as separate processes, the way the desktop starts it:
// installed in a private home, on Qt's offscreen platform, playing through
// SDL's disk driver. What it did is read from outside: the sound it played,
// its settings file after it ended, its socket and its exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <string>
#include <vector>

#include "WaveFixtures.h"

namespace {

using namespace wavefixtures;

// Runs copies of the program as child processes and judges them by files and exit codes. SetUp
// builds a temporary home, Environment points each child at it, and Start launches a child and
// keeps it until the test ends. Children of one test share a runtime folder, so they meet at the
// same lock and socket. A typical test waits in StartFirst for the socket, hands over a file with
// RunSecond, polls for sound, ends the first instance with EndWith and then reads the settings it
// left; the derived fixtures do so for several signals and for a packaged copy.
class ProgramProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    QDir(root_.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone, and mkpath gives it the
    // default permissions.
    QFile::setPermissions(Runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This path lies below the folder that Environment() passes as XDG_DATA_HOME. The place
    // matters: a copy started from elsewhere shows the setup dialog and no socket appears, so
    // StartFirst would time out.
    installed_ = root_.filePath(QStringLiteral("data/Korvane/ruvowf/ruvowf"));
    // QFile::copy does not create folders, so the parent has to exist first.
    QDir().mkpath(QFileInfo(installed_).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVOWF_PROGRAM), installed_));
  }

  // Also runs after a failed ASSERT in a test body, when the test's own EndWith or kill was never
  // reached.
  void TearDown() override {
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QString Runtime() const { return root_.filePath(QStringLiteral("runtime")); }
  QString SocketPath() const { return Runtime() + QStringLiteral("/ruvowf.socket"); }
  QString LockPath() const { return Runtime() + QStringLiteral("/ruvowf.lock"); }
  QString Captured() const { return root_.filePath(QStringLiteral("heard.raw")); }
  QString SettingsFile() const { return QFileInfo(installed_).path() + QStringLiteral("/ruvowf.sys"); }

  // Starts from the system's environment so that things like PATH, needed to find flock, stay;
  // insert then replaces the inherited homes, so the user's own settings and a running instance of
  // theirs are not touched.
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root_.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), Captured());
    return environment;
  }

  // `folder`: the working folder; the test's own when empty.
  QProcess& Start(const QString& program, const QStringList& arguments = {}, const QString& folder = {}) {
    // Held by pointer so that the references handed out stay valid when the vector grows: a test
    // still uses its first process after RunSecond has added another.
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes_.back();
    process.setProcessEnvironment(Environment());
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    // The arguments go over as a list with no shell between, so "a song with spaces.wav" arrives
    // as one argument.
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(5000));
    return process;
  }

  // The installed program, once its window serves the open channel.
  QProcess& StartFirst(const QStringList& arguments = {}, const QString& folder = {}) {
    QProcess& first = Start(installed_, arguments, folder);
    // waitForStarted in Start only tells that the process was launched. The socket file is the
    // sign that a second start has someone to hand its file to.
    EXPECT_TRUE(WaitFor([&] { return QFileInfo(SocketPath()).exists(); })) << "the first instance never listened";
    return first;
  }

  // Runs a second start to its end; returns its exit code.
  int RunSecond(const QStringList& arguments, qint64* milliseconds = nullptr, const QString& folder = {}) {
    QElapsedTimer timer;
    // Started before the launch, so the time includes creating the process as well as the
    // hand-over.
    timer.start();
    QProcess& second = Start(installed_, arguments, folder);
    EXPECT_TRUE(second.waitForFinished(10000));
    if (milliseconds) *milliseconds = timer.elapsed();
    // The exit code has a meaning only after a normal exit, so this is checked before it is
    // returned.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    return second.exitCode();
  }

  // Ends `process` with `signal` and returns its exit code; -1 when it
  // did not end by itself.
  static int EndWith(QProcess& process, int signal) {
    ::kill(static_cast<pid_t>(process.processId()), signal);
    // A process that dies of the signal itself counts as a crash exit and gives -1. A 0 from here
    // therefore shows that the program caught the signal and left by its own way out.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
  }

  template <typename Condition>
  static bool WaitFor(Condition done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so one that already holds passes whatever the
    // limit. With 20 ms between tries, the default 10000 ms allows at most about 500 of them.
    while (!done()) {
      if (timer.hasExpired(milliseconds)) return false;
      QThread::msleep(20);
    }
    return true;
  }

  bool SomethingWasHeard() const {
    QFile file(Captured());
    // No file yet means that nothing has been played, which is an ordinary answer while a test is
    // polling.
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // Silence is written as zero bytes, so the file's existence or size proves nothing; one
    // non-zero byte does.
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
  }

  QString Settings() const {
    QFile file(SettingsFile());
    // Opened without text translation, so the "\r\n" that the tests look for stays in the string.
    // A missing file gives an empty string, in which no setting is found.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QString WriteWav(const QString& name) const {
    // `name` may contain a subfolder, which the test must have made already, as opening a file
    // does not create it. The full path is returned because that is what LoadFile is compared
    // with.
    const QString path = root_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // 2 * 44100 samples in two channels are 44100 frames, one second of sound at 44100 Hz.
    const std::string bytes = Wav(2, Ramp(2 * 44100));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  // Declared before the processes and so destroyed after them: the folder is removed when no
  // QProcess is left.
  QTemporaryDir root_;
  QString installed_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ProgramProcessTest, SecondStartMakesTheFirstPlayItsFileAndEndsAtOnce) {
  QProcess& first = StartFirst();
  const QString song = WriteWav(QStringLiteral("a song with spaces.wav"));
  qint64 milliseconds = 0;
  EXPECT_EQ(RunSecond({song}, &milliseconds), 0);
  // Goes into the test report for comparison; no limit is checked here.
  RecordProperty("second_start_ms", static_cast<int>(milliseconds));
  // The end of the second start does not mean that the sound has begun, so this polls before the
  // first instance is told to close.
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); })) << "the first instance did not play the file";
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
  // The line end is part of the match, so a longer path that merely begins with this one does not
  // pass.
  EXPECT_TRUE(Settings().contains(QStringLiteral("LoadFile=") + song + QStringLiteral("\r\n")))
      << Settings().toStdString();
}

// A name relative to the folder the second start ran in, while the first
// runs in another.
TEST_F(ProgramProcessTest, SecondStartHandsOverARelativePathFromItsOwnFolder) {
  ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("elsewhere")));
  ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("music")));
  QProcess& first = StartFirst({}, root_.filePath(QStringLiteral("elsewhere")));
  const QString song = WriteWav(QStringLiteral("music/a b.wav"));
  // "a b.wav" exists in music but not in elsewhere, so the name leads to the file only if it is
  // resolved against the second start's folder.
  EXPECT_EQ(RunSecond({QStringLiteral("a b.wav")}, nullptr, root_.filePath(QStringLiteral("music"))), 0);
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); })) << "the first instance did not play the file";
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
  EXPECT_TRUE(Settings().contains(QStringLiteral("LoadFile=") + song + QStringLiteral("\r\n")))
      << Settings().toStdString();
}

TEST_F(ProgramProcessTest, FirstStartOpensARelativePathFromItsFolder) {
  ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("music")));
  const QString song = WriteWav(QStringLiteral("music/a b.wav"));
  QProcess& first = StartFirst({QStringLiteral("a b.wav")}, root_.filePath(QStringLiteral("music")));
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); }));
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
  EXPECT_TRUE(Settings().contains(QStringLiteral("LoadFile=") + song + QStringLiteral("\r\n")))
      << Settings().toStdString();
}

TEST_F(ProgramProcessTest, SecondStartWithoutAFileChangesNothing) {
  QProcess& first = StartFirst();
  EXPECT_EQ(RunSecond({}), 0);
  // An absence cannot be polled for, so a fixed time is given in which a wrongly started playback
  // would show.
  QThread::msleep(300);
  EXPECT_FALSE(SomethingWasHeard());
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
  EXPECT_FALSE(Settings().contains(QStringLiteral("LoadFile")));
}

TEST_F(ProgramProcessTest, SecondStartEndsWhenNoFirstInstanceAnswers) {
  // Someone holds the lock but serves no channel.
  QProcess& holder = Start(QStringLiteral("flock"), {LockPath(), QStringLiteral("sleep"), QStringLiteral("30")});
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(LockPath()).exists(); }));
  // flock creates the file before it takes the lock, so the file's existence alone does not show
  // that the lock is held.
  QThread::msleep(200);
  // The holder sleeps for 30 s while RunSecond waits 10 s at most, so the second start has to give
  // up while the lock is still taken.
  EXPECT_EQ(RunSecond({WriteWav(QStringLiteral("a.wav"))}), 0);
  EXPECT_FALSE(QFileInfo(SocketPath()).exists());
  holder.kill();
}

TEST_F(ProgramProcessTest, KilledFirstInstanceLeavesNothingThatStopsTheNextStart) {
  QProcess& crashed = StartFirst();
  // kill sends SIGKILL, which leaves the program no chance to tidy up its socket or lock file.
  crashed.kill();
  crashed.waitForFinished(5000);
  QProcess& next = StartFirst({WriteWav(QStringLiteral("after the crash.wav"))});
  // The socket file may be a leftover of the killed process, so it is the sound that proves this
  // start took over.
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); })) << "the next start did not become the first instance";
  EXPECT_EQ(EndWith(next, SIGTERM), 0);
  EXPECT_FALSE(QFileInfo(SocketPath()).exists()) << "the socket goes with the window";
}

// A raw connection to the program's channel that sends `bytes` and, unless
// told to stay, closes.
int SendRaw(const QString& socketPath, const std::string& bytes) {
  // On success the descriptor is returned still open, also when sending broke off, and the caller
  // closes it; -1 means that no connection was made.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socketPath);
  // The address was zeroed and at most size - 1 bytes are copied, so the path stays terminated.
  std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take just a part, hence the loop. MSG_NOSIGNAL turns a connection dropped by the
    // program into an error return; without it SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  return fd;
}

TEST_F(ProgramProcessTest, MalformedRequestsAreDroppedAndAGoodOneStillPlays) {
  QProcess& first = StartFirst();
  const QString song = WriteWav(QStringLiteral("good.wav"));
  const std::string path = QFile::encodeName(song).toStdString();
  const int silent = SendRaw(SocketPath(), "");  // stays open, sends nothing
  // In turn: an unknown command in the right form, an Open whose path lacks its closing zero, and
  // a complete Open of 4 + 1 + 100000 + 1 = 100006 bytes. The zeros are added as characters
  // because a string built from a plain literal would end at the first one.
  for (const std::string& bad : {std::string("Close") + '\0' + path + '\0', std::string("Open") + '\0' + path,
                                 std::string("Open") + '\0' + std::string(100000, 'x') + '\0'}) {
    const int fd = SendRaw(SocketPath(), bad);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  QThread::msleep(300);
  EXPECT_FALSE(SomethingWasHeard());
  // The silent connection is still open here, so this also shows that an idle client does not keep
  // others from being served.
  EXPECT_EQ(RunSecond({song}), 0);
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); }));
  ::close(silent);
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
}

TEST_F(ProgramProcessTest, FileOnTheCommandLinePlaysOnTheFirstTick) {
  const QString song = WriteWav(QStringLiteral("argument.wav"));
  QProcess& first = StartFirst({song});
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); }));
  EXPECT_EQ(EndWith(first, SIGTERM), 0);
  EXPECT_TRUE(Settings().contains(QStringLiteral("LoadFile=") + song));
}

class SessionEndTest : public ProgramProcessTest, public testing::WithParamInterface<int> {};

// The settings reach the file however the session ends: the menu states
// closing saves, and what the window stored while it ran.
TEST_P(SessionEndTest, SignalClosesTheWindowAndSavesTheSettings) {
  QProcess& first = StartFirst();
  EXPECT_EQ(EndWith(first, GetParam()), 0);
  const QString settings = Settings();
  // The home is new for each test, so these are the values that a first run stores without the
  // user having changed anything.
  for (const char* line :
       {"@Stereo2=1\r\n", "@mono1=0\r\n", "@ViewSpectro1=1\r\n", "@Tesviamode11=1\r\n", "HELPFILE=ruvowf.HLP\r\n"}) {
    EXPECT_TRUE(settings.contains(QString::fromLatin1(line))) << line << " missing in:\n" << settings.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           // Test names must be unique within the suite: a signal added to the
                           // values needs its own branch here, or it would be called Hangup as
                           // well.
                           return info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Interrupt" : "Hangup";
                         });

TEST_F(ProgramProcessTest, CopyElsewhereOffersSetupInsteadOfTheWindow) {
  QProcess& setup = Start(QStringLiteral(RUVOWF_PROGRAM));
  QThread::msleep(1500);
  EXPECT_EQ(setup.state(), QProcess::Running) << "waits for the user in the setup dialog";
  EXPECT_FALSE(QFileInfo(SocketPath()).exists()) << "no main window";
  setup.kill();
}

// A copy the system package installed: a prefix with bin/ruvowf and the
// package's mark. It shows the window at once, keeps its settings in the
// configuration folder, and shares the single instance with a
// self-installed copy, whichever of the two starts first.
class PackagedProgramTest : public ProgramProcessTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Comes first because it checks the temporary folder and installs the other copy, which the
    // test runs beside this one.
    ProgramProcessTest::SetUp();
    packaged_ = root_.filePath(QStringLiteral("usr/bin/ruvowf"));
    QDir().mkpath(QFileInfo(packaged_).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVOWF_PROGRAM), packaged_));
    QDir().mkpath(root_.filePath(QStringLiteral("usr/share/ruvowf")));
    QFile mark(root_.filePath(QStringLiteral("usr/share/ruvowf/package-managed")));
    // Opening for writing creates the mark; it stays empty, as its existence is what counts.
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
  }

  QString packaged_;
};

TEST_P(PackagedProgramTest, ShowsTheWindowAndSharesTheInstanceWithASelfInstalledCopy) {
  const bool packagedFirst = GetParam();
  const QString first = packagedFirst ? packaged_ : installed_;
  const QString second = packagedFirst ? installed_ : packaged_;
  QProcess& running = Start(first);
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(SocketPath()).exists(); })) << "no window: a setup dialog?";
  const QString song = WriteWav(QStringLiteral("song.wav"));
  // Started directly because RunSecond always runs the self-installed copy, while here either copy
  // can be the second.
  QProcess& handing = Start(second, {song});
  ASSERT_TRUE(handing.waitForFinished(10000));
  EXPECT_EQ(handing.exitCode(), 0);
  EXPECT_TRUE(WaitFor([&] { return SomethingWasHeard(); })) << "the running window did not play the file";
  EXPECT_EQ(EndWith(running, SIGTERM), 0);

  const QString packagedSettings = root_.filePath(QStringLiteral("config/Korvane/ruvowf/ruvowf.sys"));
  // The copy that owns the window does the saving, so the place follows from which one started
  // first, not from which one was given the file.
  const QString whereItWent = packagedFirst ? packagedSettings : SettingsFile();
  QFile settings(whereItWent);
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << whereItWent.toStdString();
  EXPECT_TRUE(settings.readAll().contains(("LoadFile=" + song + "\r\n").toUtf8()));
  EXPECT_FALSE(QFileInfo::exists(root_.filePath(QStringLiteral("usr/bin/ruvowf.sys")))) << "never beside the program";
  // Checked in this order alone: when the packaged copy runs the window, this very file holds the
  // settings.
  if (!packagedFirst) EXPECT_FALSE(QFileInfo::exists(packagedSettings)) << "a handing-over start saves nothing";
}

INSTANTIATE_TEST_SUITE_P(Order, PackagedProgramTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? "PackagedFirst" : "SelfInstalledFirst";
});

}  // namespace
