/*
 * Checks the channel that hands a file path to a running instance over a Unix socket. Table tests
 * first pin the message bytes: topic, NUL, path, NUL, with nothing after them. The remaining tests
 * mostly run a real OpenChannelServer, send to it with SendDdeOpen or a raw client, and collect
 * what its handler gets in received_. They call Listen before sending, and pump the event loop
 * before they compare received_. Socket paths come from the running test's name, so each test has
 * to leave its path clear.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <future>
#include <memory>
#include <string>

#include "InstanceTestSupport.h"
#include "OpenChannel.h"
#include "OpenChannelServer.h"

namespace {

using namespace std::string_literals;

// ---- The message format ----

struct Framing {
  const char* name;
  // Raw bytes with their NULs. The cases use the s suffix because a plain C string would end at
  // the first NUL.
  std::string message;
  // No value means that the message must be refused; an empty string is a valid result, the empty
  // path.
  std::optional<std::string> path;
};
// gtest finds this overload through the argument's type and prints the case name in place of a
// dump of the struct's bytes.
void PrintTo(const Framing& c, std::ostream* os) { *os << c.name; }

class DecodeOpenMessageTest : public testing::TestWithParam<Framing> {};

TEST_P(DecodeOpenMessageTest, TakesOnlyWellFormedMessagesForItsTopic) {
  EXPECT_EQ(DecodeOpenMessage(GetParam().message, "Open"), GetParam().path);
}

// The 6 bytes taken off are the four letters of "Open" and the two NULs, so a message with this
// path is exactly kMaxOpenMessageBytes long.
const std::string kLongestPath(kMaxOpenMessageBytes - 6, 'a');

// "Open" followed by two NULs is well formed and gives an empty path, while "Open" with one NUL
// lacks the path's own terminator and is refused. "Opem" has the right length but the wrong
// letters, and "Ope" is a mere prefix, so neither a length check nor a prefix match is enough. The
// last argument names the tests, so case names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeOpenMessageTest,
    testing::Values(Framing{"Path", "Open\0/music/a.wav\0"s, "/music/a.wav"s},
                    Framing{"PathWithSpacesAndQuotes", "Open\0/m/a \"b\" c.wav\0"s, "/m/a \"b\" c.wav"s},
                    Framing{"EmptyPath", "Open\0\0"s, ""s},
                    Framing{"LongestPath", "Open\0"s + kLongestPath + '\0', kLongestPath},
                    Framing{"OneByteTooLong", "Open\0"s + kLongestPath + "a\0"s, std::nullopt},
                    Framing{"WrongTopic", "Opem\0/a.wav\0"s, std::nullopt},
                    Framing{"TopicInOtherCase", "open\0/a.wav\0"s, std::nullopt},
                    Framing{"ShortenedTopic", "Ope\0/a.wav\0"s, std::nullopt},
                    Framing{"NoNul", "Open/a.wav"s, std::nullopt}, Framing{"TopicOnly", "Open\0"s, std::nullopt},
                    Framing{"PathWithoutItsNul", "Open\0/a.wav"s, std::nullopt},
                    Framing{"BytesAfterThePath", "Open\0/a.wav\0x"s, std::nullopt},
                    Framing{"TwoPaths", "Open\0/a.wav\0/b.wav\0"s, std::nullopt}, Framing{"Empty", ""s, std::nullopt}),
    [](const testing::TestParamInfo<Framing>& info) { return std::string(info.param.name); });

TEST(EncodeOpenMessage, AddsOneNulAfterTopicAndPath) {
  EXPECT_EQ(EncodeOpenMessage("Open", "/m/a b.wav"), "Open\0/m/a b.wav\0"s);
  // The round trip runs at the size limit. Dereferencing the result relies on this path still
  // fitting, so the constant above must match the framing overhead.
  EXPECT_EQ(DecodeOpenMessage(*EncodeOpenMessage("Open", kLongestPath), "Open"), kLongestPath);
}

// A NUL inside a part would shift the framing: "/a", NUL, "b" would reach the decoder as the path
// "/a" with bytes after it. The last case is one byte over the limit.
TEST(EncodeOpenMessage, RefusesWhatCannotBeFramed) {
  EXPECT_EQ(EncodeOpenMessage("Open", "/a\0b"s), std::nullopt);
  EXPECT_EQ(EncodeOpenMessage("Op\0en"s, "/a"), std::nullopt);
  EXPECT_EQ(EncodeOpenMessage("Open", kLongestPath + "a"), std::nullopt);
}

// ---- Client and server ----

std::string ServiceName() {
  std::string name = std::string("svc-") + testing::UnitTest::GetInstance()->current_test_info()->name();
  // Names of parameterised tests contain a slash, as in "ArrivesAsSent/0", which would act as a
  // folder separator in the socket path; it becomes "svc-ArrivesAsSent-0".
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

// Uses lstat so that a link is reported as a link and not as its target. A result of 0 means that
// nothing could be found there, since an existing entry has its type bits set.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

class OpenChannelTest : public testing::Test {
 protected:
  // The handler keeps a pointer to the fixture, so the server must not outlive it; the tests hold
  // the server in a local, which ends before the fixture does.
  std::unique_ptr<OpenChannelServer> MakeServer(OpenChannelServer::Limits limits = {}) {
    return std::make_unique<OpenChannelServer>(
        ServiceName(), "Open", [this](const QString& macro) { received_ << macro; }, limits);
  }
  // A true result does not show that the handler has run, so tests follow it with WaitForMessages.
  bool Send(const std::string& path) { return SendDdeOpen(ServiceName(), "Open", path); }
  // Returns as soon as at least this many messages have come. Surplus ones do not fail here, but
  // in the later comparison of received_.
  bool WaitForMessages(qsizetype count) {
    return PumpUntil([&] { return received_.size() >= count; });
  }

  QStringList received_;
};

class OpenChannelPathTest : public OpenChannelTest, public testing::WithParamInterface<const char*> {};

TEST_P(OpenChannelPathTest, ArrivesAsSent) {
  const auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  EXPECT_TRUE(Send(GetParam()));
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_EQ(received_, QStringList{QString::fromUtf8(GetParam())});
}

// These would expose trimming, unquoting, splitting at line ends or a wrong text encoding. The
// empty path must still cause one call, or the wait for one message would fail.
INSTANTIATE_TEST_SUITE_P(Paths, OpenChannelPathTest,
                         testing::Values("/music/my songs/a b.wav", "/music/曲 ä.wav", "\"/in quotes.wav\"",
                                         " /leading and trailing space ", "/line\nbreak.wav", ""));

TEST_F(OpenChannelTest, MessagesArriveInTurn) {
  const auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  EXPECT_TRUE(Send("/a.wav"));
  ASSERT_TRUE(WaitForMessages(1));
  // Sent after the first message has arrived, so the order checked is that of successive sends and
  // not of competing ones.
  EXPECT_TRUE(Send("/b.wav"));
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_EQ(received_, (QStringList{QStringLiteral("/a.wav"), QStringLiteral("/b.wav")}));
}

TEST_F(OpenChannelTest, SocketFileIsTheUsersAloneAndGoesWithTheServer) {
  auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  EXPECT_EQ(server->SocketPath(), OpenChannelPath(ServiceName()));
  // Compares type and permissions together: a socket that its owner alone may read and write.
  EXPECT_EQ(ModeOf(server->SocketPath()), S_IFSOCK | 0600);
  // Copied because the server, and the path it reports, are gone after the reset.
  const std::string path = server->SocketPath();
  server.reset();
  EXPECT_EQ(ModeOf(path), 0u);
  EXPECT_FALSE(Send("/a.wav"));
}

TEST_F(OpenChannelTest, ServerEndingRemovesOnlyItsOwnSocketFile) {
  auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  const std::string path = server->SocketPath();
  // Swaps the server's socket file for a folder while the server still runs. Its ending must then
  // leave the folder at that path, with its mode unchanged.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  server.reset();
  EXPECT_EQ(ModeOf(path), S_IFDIR | 0700);
  ::rmdir(path.c_str());
}

TEST_F(OpenChannelTest, WithoutAServerNothingIsHandedOver) {
  // Finding no server is the ordinary case of a first start, so it must give false without
  // printing anything.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Send("/a.wav"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A crashed instance leaves its socket file behind; nobody answers there.
void LeaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path; the zeroed struct then supplies the closing NUL.
  std::memcpy(address.sun_path, path.data(), path.size());
  // Binding creates the file and closing the descriptor does not remove it. As listen is never
  // called, later connections are refused.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

TEST_F(OpenChannelTest, StaleSocketIsReplaced) {
  const std::string path = OpenChannelPath(ServiceName());
  LeaveStaleSocket(path);
  testing::internal::CaptureStdout();
  // A refused connection counts as no instance. This path must not turn up later either, as the
  // final comparison of received_ shows.
  EXPECT_FALSE(Send("/lost.wav"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  EXPECT_TRUE(Send("/a.wav"));
  ASSERT_TRUE(WaitForMessages(1));
  EXPECT_EQ(received_, QStringList{QStringLiteral("/a.wav")});
}

// Anything but a socket of ours at the path stays as it is, and the server
// does not listen: it neither follows nor removes it.
struct Obstacle {
  const char* name;
  // Puts the obstacle at path; the link cases use elsewhere as the target, which may stay absent.
  void (*plant)(const std::string& path, const std::string& elsewhere);
  mode_t mode;  // of the entry at the path afterwards (lstat)
};
void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.name; }

// Linux reports the mode of a symbolic link as 0777 whatever the umask, hence that value in the
// three link cases.
const Obstacle kObstacles[] = {
    {"LinkToAFile",
     [](const std::string& path, const std::string& elsewhere) {
       ::close(::open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0600));
       EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
     },
     S_IFLNK | 0777},
    {"LinkToNowhere",
     [](const std::string& path, const std::string& elsewhere) {
       EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
     },
     S_IFLNK | 0777},
    {"LinkToASocket",
     [](const std::string& path, const std::string& elsewhere) {
       // A stale socket at the path itself would be replaced, so this case shows that the server
       // judges the link and not what it points to.
       LeaveStaleSocket(elsewhere);
       EXPECT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
     },
     S_IFLNK | 0777},
    {"File", [](const std::string& path, const std::string&) { ::close(::open(path.c_str(), O_CREAT, 0600)); },
     S_IFREG | 0600},
    {"Folder", [](const std::string& path, const std::string&) { ::mkdir(path.c_str(), 0700); }, S_IFDIR | 0700},
};

class OpenChannelObstacleTest : public OpenChannelTest, public testing::WithParamInterface<Obstacle> {};

TEST_P(OpenChannelObstacleTest, IsNeitherFollowedNorRemoved) {
  QTemporaryDir elsewhereFolder;
  const std::string elsewhere = elsewhereFolder.path().toStdString() + "/elsewhere";
  const std::string path = OpenChannelPath(ServiceName());
  GetParam().plant(path, elsewhere);
  // Taken after planting, because some cases create the target and others leave it absent. Absence
  // gives 0 and must still give 0 at the end.
  const mode_t elsewhereMode = ModeOf(elsewhere);
  {
    // The inner scope ends the server before the modes are compared, so its destructor is covered
    // as well as Listen.
    const auto server = MakeServer();
    EXPECT_FALSE(server->Listen());
    EXPECT_FALSE(server->IsListening());
  }
  // The cleanup after these checks calls both unlink and rmdir for every case: the first removes
  // links and files, the second the folder, and the call that does not fit merely fails.
  EXPECT_EQ(ModeOf(path), GetParam().mode);
  EXPECT_EQ(ModeOf(elsewhere), elsewhereMode);
  ::unlink(path.c_str());
  ::rmdir(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, OpenChannelObstacleTest, testing::ValuesIn(kObstacles),
                         [](const testing::TestParamInfo<Obstacle>& info) { return std::string(info.param.name); });

// Each bad connection is dropped without a call, and the good message sent
// after it still arrives.
struct BadConnection {
  const char* name;
  // Written to the socket exactly as given, without going through EncodeOpenMessage, which would
  // refuse or repair the framing.
  std::string bytes;
};
void PrintTo(const BadConnection& c, std::ostream* os) { *os << c.name; }

class OpenChannelBadConnectionTest : public OpenChannelTest, public testing::WithParamInterface<BadConnection> {};

TEST_P(OpenChannelBadConnectionTest, IsDroppedWithoutHarm) {
  const auto server = MakeServer();
  ASSERT_TRUE(server->Listen());
  {
    RawClient bad(server->SocketPath());
    ASSERT_TRUE(bad.IsConnected());
    bad.Send(GetParam().bytes);
  }
  EXPECT_TRUE(Send("/good.wav"));
  ASSERT_TRUE(WaitForMessages(1));
  // Goes on pumping after the good message so that a late call for the bad one would still show up
  // in received_.
  PumpFor(100);
  EXPECT_EQ(received_, QStringList{QStringLiteral("/good.wav")});
  EXPECT_EQ(server->OpenConnections(), 0u);
}

// The oversized case is framed correctly, with 5 + 71680 + 1 = 71686 bytes, so its length is the
// sole reason to drop it. "Nothing" connects and leaves without sending a byte.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenChannelBadConnectionTest,
    testing::Values(BadConnection{"Nothing", ""s}, BadConnection{"WrongTopic", "Close\0/bad.wav\0"s},
                    BadConnection{"NoNul", "Open/bad.wav"s}, BadConnection{"PathWithoutNul", "Open\0/bad.wav"s},
                    BadConnection{"ExtraBytes", "Open\0/bad.wav\0more"s},
                    BadConnection{"TwoPaths", "Open\0/bad.wav\0/worse.wav\0"s},
                    BadConnection{"Oversized", "Open\0"s + std::string(70 * 1024, 'x') + '\0'}),
    [](const testing::TestParamInfo<BadConnection>& info) { return std::string(info.param.name); });

TEST_F(OpenChannelTest, SilentConnectionIsClosedInTimeAndBlocksNobody) {
  OpenChannelServer::Limits limits;
  limits.connectionTime = std::chrono::milliseconds(300);
  const auto server = MakeServer(limits);
  ASSERT_TRUE(server->Listen());
  RawClient silent(server->SocketPath());
  ASSERT_TRUE(silent.IsConnected());
  // The path lacks its NUL, so the server cannot yet call the message complete and has to go on
  // waiting for this client.
  silent.Send("Open\0/half"s);

  EXPECT_TRUE(Send("/good.wav"));
  ASSERT_TRUE(WaitForMessages(1));
  // Still open at this point, which shows that the good message was served beside it and not after
  // it. This relies on the good message arriving within the 300 ms limit.
  EXPECT_FALSE(silent.ClosedByServer());
  EXPECT_TRUE(PumpUntil([&] { return silent.ClosedByServer(); }));
  EXPECT_EQ(server->OpenConnections(), 0u);
  EXPECT_EQ(received_, QStringList{QStringLiteral("/good.wav")});
}

TEST_F(OpenChannelTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  OpenChannelServer::Limits limits;
  limits.maxConnections = 2;
  const auto server = MakeServer(limits);
  ASSERT_TRUE(server->Listen());
  RawClient first(server->SocketPath());
  RawClient second(server->SocketPath());
  // Both connections must be counted before the third is made; otherwise it might not be the one
  // beyond the limit.
  ASSERT_TRUE(PumpUntil([&] { return server->OpenConnections() == 2; }));
  RawClient third(server->SocketPath());
  EXPECT_TRUE(PumpUntil([&] { return third.ClosedByServer(); }));
  EXPECT_FALSE(first.ClosedByServer());
  EXPECT_FALSE(second.ClosedByServer());

  // Closing the first two must free their places: the count falls from 2 to 0, and a normal send
  // gets through again.
  first.Close();
  second.Close();
  ASSERT_TRUE(PumpUntil([&] { return server->OpenConnections() == 0; }));
  EXPECT_TRUE(Send("/good.wav"));
  ASSERT_TRUE(WaitForMessages(1));
}

TEST_F(OpenChannelTest, HandlerMayEndTheServer) {
  // Declared apart from its creation so that the handler can capture the pointer by reference and
  // reset it; MakeServer offers no way to do that.
  std::unique_ptr<OpenChannelServer> server;
  server = std::make_unique<OpenChannelServer>(ServiceName(), "Open", [&](const QString& macro) {
    received_ << macro;
    // Destroys the server from inside its own callback. The message is stored first, since the
    // lambda and its captures may go with the server.
    server.reset();
  });
  ASSERT_TRUE(server->Listen());
  EXPECT_TRUE(Send("/a.wav"));
  // Sent before any pumping, so this message is already waiting when the first call ends the
  // server. It must not be delivered afterwards.
  EXPECT_TRUE(Send("/b.wav"));
  ASSERT_TRUE(WaitForMessages(1));
  PumpFor(100);
  EXPECT_EQ(received_, QStringList{QStringLiteral("/a.wav")});
  EXPECT_EQ(server, nullptr);
}

// An instance that hangs (listening, never accepting) cannot hold a second
// start: once its queue is full, sending gives up.
TEST_F(OpenChannelTest, HungInstanceDoesNotHoldTheSender) {
  const std::string path = OpenChannelPath(ServiceName());
  const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  ASSERT_EQ(::bind(hung, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // A backlog of 0 asks for the smallest queue, so a few connections that are never accepted are
  // enough to fill it.
  ASSERT_EQ(::listen(hung, 0), 0);

  // Sending runs on another thread so that this one can time it: all five sends together must
  // finish within ten seconds.
  auto sending = std::async(std::launch::async, [service = ServiceName()] {
    // The first fill the queue; the last finds it full.
    for (int i = 0; i < 4; ++i) SendDdeOpen(service, "Open", "/a.wav");
    return SendDdeOpen(service, "Open", "/a.wav");
  });
  ASSERT_EQ(sending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(sending.get());
  ::close(hung);
  ::unlink(path.c_str());
}

}  // namespace
