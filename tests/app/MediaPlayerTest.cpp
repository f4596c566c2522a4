// The window as a media player of the desktop, driven the way a media panel
// or media keys drive it: through a private session bus, with Qt's D-Bus
// client on a connection of its own.
#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "DamagedFixtures.h"
#include "WaveFixtures.h"
#include "WindowTestSupport.h"

namespace {

using namespace wavefixtures;

// The first three are the names the window answers under as an MPRIS player. The standard
// Properties interface is served at the same path and carries both the Get calls and the
// PropertiesChanged signal.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.ruvowf");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Counts a bus signal: its arrival triggers an action, whose slot needs no
// generated code.
struct SignalCount {
  SignalCount(QDBusConnection& bus, const QString& interface, const QString& name) {
    QObject::connect(&probe, &QAction::triggered, [this] { ++count; });
    // A bus connection takes its receiver as an object and the name of a slot. QAction::trigger()
    // has no parameters, so it fits a signal whatever arguments that carries. Arrivals are counted
    // only while the event loop runs, so tests wait with PumpUntil.
    bus.connect(kService, kPath, interface, name, &probe, SLOT(trigger()));
  }
  QAction probe;
  int count = 0;
};

class MediaPlayerTest : public WindowTest {
 protected:
  // The daemon has to run and its address be in the environment before a window is created, so
  // tests call CreateWindow() only in their bodies. A daemon that does not start ends SetUp with a
  // fatal failure, and GoogleTest then skips the body.
  void SetUp() override {
    WindowTest::SetUp();
    // With --nofork the daemon stays the process that TearDown kills, and --print-address=1 writes
    // its address to standard output, where the first line is read below.
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForStarted(5000)) << "dbus-daemon (from the dbus package) is needed";
    ASSERT_TRUE(PumpUntil([&] { return bus_.canReadLine(); }, 5000));
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
  }
  // The order runs from the users of the bus to the bus itself: the client leaves, the window
  // goes, and only then is the daemon killed. The variable is removed last, so later tests do not
  // look for a bus that is gone.
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    WindowTest::TearDown();
    bus_.kill();
    bus_.waitForFinished();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  // Qt keeps connections by name, so repeated calls return the same connection until TearDown
  // drops "client". Signals subscribed to in a test and calls made by Send therefore share it.
  QDBusConnection Client() { return QDBusConnection::connectToBus(address_, QStringLiteral("client")); }

  // Waits for the reply while the window's events run: the window answers
  // on this thread.
  QDBusMessage Send(const QDBusMessage& message) {
    QDBusPendingCall call = Client().asyncCall(message);
    EXPECT_TRUE(PumpUntil([&] { return call.isFinished(); }, 5000)) << message.member().toStdString();
    return call.reply();
  }
  // An error reply is handed back without a check here; the tests judge a call by what it did to
  // the window and its properties.
  QDBusMessage Call(const QString& member, const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kPlayer, member);
    message.setArguments(arguments);
    return Send(message);
  }
  QVariant Property(const QString& interface, const QString& name) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    message << interface << name;
    const QDBusMessage reply = Send(message);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Get wraps its result in a variant, which Qt delivers as a QDBusVariant inside the QVariant,
    // so it is unwrapped twice. value(0) gives an empty QVariant when an error reply has no such
    // argument.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  QString Status() { return Property(kPlayer, QStringLiteral("PlaybackStatus")).toString(); }
  qint64 Position() { return Property(kPlayer, QStringLiteral("Position")).toLongLong(); }

  QProcess bus_;
  QString address_;
};

TEST_F(MediaPlayerTest, MediaKeysAndPanelsSeeTheFileAndPlayPauseSeekAndStopIt) {
  WindowDriver& w = CreateWindow();
  // The ramp holds 30 seconds of two channels at 44100 samples a second. MPRIS counts time in
  // microseconds, hence the length of 30'000'000 below.
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 30)))));
  QDBusConnection client = Client();
  ASSERT_TRUE(client.isConnected());
  // Both subscriptions are made before the first command, since a signal sent earlier would be
  // lost to the client.
  SignalCount changes(client, kProperties, QStringLiteral("PropertiesChanged"));
  SignalCount seeks(client, kPlayer, QStringLiteral("Seeked"));

  EXPECT_EQ(Property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")).toString(),
            QStringLiteral("Ruvo for Wave File"));
  EXPECT_EQ(Property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("DesktopEntry")).toString(),
            QStringLiteral("ruvowf"));
  // A map inside a variant comes as its D-Bus argument.
  QVariantMap metadata;
  Property(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>() >> metadata;
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("song.wav"));
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(),
            QUrl::fromLocalFile(FilePath(QStringLiteral("song.wav"))).toString());
  EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 30'000'000);
  EXPECT_EQ(Status(), QStringLiteral("Stopped"));

  Call(QStringLiteral("PlayPause"));
  EXPECT_TRUE(w.Playing());
  EXPECT_EQ(Status(), QStringLiteral("Playing"));
  ASSERT_TRUE(PumpUntil([&] { return changes.count > 0; }, 2000)) << "the panel is told";

  Call(QStringLiteral("Pause"));
  EXPECT_FALSE(w.Playing());
  EXPECT_EQ(Status(), QStringLiteral("Paused"));
  const qint64 paused = Position();
  EXPECT_GT(paused, 0);

  // The track id is taken from the metadata and sent back as an object path, because SetPosition
  // acts only when it names the current track.
  const QDBusObjectPath track = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
  // The position is written as qint64 because the argument's C++ type decides its D-Bus type: a
  // plain int would go out as a 32-bit number, while the method takes a 64-bit one.
  Call(QStringLiteral("SetPosition"), {QVariant::fromValue(track), qint64{10'000'000}});
  EXPECT_EQ(Position(), 10'000'000);
  ASSERT_TRUE(PumpUntil([&] { return seeks.count > 0; }, 2000));
  Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath("/a/stale/track")), qint64{0}});
  EXPECT_EQ(Position(), 10'000'000) << "a stale track is ignored";
  // Seek is relative where SetPosition is absolute: 10 s less 4 s leaves 6 s.
  Call(QStringLiteral("Seek"), {qint64{-4'000'000}});
  EXPECT_EQ(Position(), 6'000'000);

  Call(QStringLiteral("Play"));
  EXPECT_TRUE(w.Playing());
  Call(QStringLiteral("Stop"));
  EXPECT_FALSE(w.Playing());
  EXPECT_EQ(Status(), QStringLiteral("Stopped"));
  EXPECT_EQ(Position(), 0);
}

// A notification server of the desktop, as far as the window uses one.
class NotificationServer final : public QDBusVirtualObject {
 public:
  explicit NotificationServer(const QString& address)
      : bus_(QDBusConnection::connectToBus(address, QStringLiteral("notifications"))) {
    // The object is registered before the service name, so whoever sees the name appear already
    // finds something to call behind it.
    bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
    bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  ~NotificationServer() override {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // For any other call, false tells Qt that it was not handled, and Qt answers with an error
    // itself.
    if (message.member() != QLatin1String("Notify")) return false;
    const QList<QVariant> arguments = message.arguments();
    // Notify passes the summary fourth and the body fifth, after the application's name, the id to
    // replace and the icon.
    Shown.push_back({arguments.value(3).toString(), arguments.value(4).toString()});
    // The reply is the notification's id, which has to be unsigned; the sender waits for one, so
    // it is sent although nothing here uses the number.
    connection.send(message.createReply(QVariant(1u)));
    return true;
  }

  struct Notification {
    QString Summary, Body;
  };
  std::vector<Notification> Shown;

 private:
  QDBusConnection bus_;
};

// A task that ends while the window is behind others is told through the
// desktop's notifications, naming the file and the result; none while the
// window is the active one.
TEST_F(MediaPlayerTest, ATaskThatEndsBehindOtherWindowsIsToldThroughTheDesktop) {
  // The server takes its name on the bus before the window exists, and as a local object it leaves
  // again before TearDown stops the daemon.
  NotificationServer server(address_);
  WindowDriver& w = CreateWindow();
  const QString source = WriteFile(QStringLiteral("song.wav"), Wav(2, Ramp(2 * 44100 * 2)));
  ASSERT_TRUE(w.Open(source));
  // The file is replaced under the same path after it was opened, which makes the conversion fail
  // in a known way and gives the body text to look for.
  WriteFile(QStringLiteral("song.wav"), damagedfixtures::OtherFormatWav());
  // The answer to the question for a file name is queued before the click that leads to it.
  services_.FilesToSave.push_back(FilePath(QStringLiteral("out.wav")));
  // Another window in front.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return !w.Window().isActiveWindow(); }, 5000));
  Click(w, w.View().Execute);
  ASSERT_TRUE(PumpUntil([&] { return !server.Shown.empty(); }, 5000)) << w.Message().toStdString();
  EXPECT_EQ(server.Shown[0].Summary, QStringLiteral("song.wav"));
  EXPECT_EQ(server.Shown[0].Body, QStringLiteral("Convert failed: song.wav has changed since it was opened"));

  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("other.wav"), Wav(2, Ramp(2 * 44100)))));
  Click(w, w.View().AutoLevel);
  ASSERT_TRUE(PumpUntil([&] { return server.Shown.size() == 2; }, 5000));
  EXPECT_EQ(server.Shown[1].Summary, QStringLiteral("other.wav"));
  EXPECT_EQ(server.Shown[1].Body, QStringLiteral("Auto Level is done."));

  // A minute of sound keeps Auto Level busy long enough to be stopped halfway. The stopper is
  // created before the click, so it is already watching when the task starts.
  ASSERT_TRUE(w.Open(WriteFile(QStringLiteral("long.wav"), Wav(2, Ramp(2 * 44100 * 60)))));
  {
    StopOnceBusy stop(w);
    Click(w, w.View().AutoLevel);
    ASSERT_TRUE(stop.Stopped());
  }
  ASSERT_TRUE(PumpUntil([&] { return server.Shown.size() == 3; }, 5000));
  EXPECT_EQ(server.Shown[2].Summary, QStringLiteral("long.wav"));
  EXPECT_EQ(server.Shown[2].Body, QStringLiteral("Auto Level was stopped."));

  w.Window().show();
  w.Window().activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return w.Window().isActiveWindow(); }, 5000));
  Click(w, w.View().AutoLevel);
  // Nothing marks a notification that is not sent, so the test gives one 300 ms to arrive and then
  // checks that the count is still 3.
  Pump(300);
  EXPECT_EQ(server.Shown.size(), 3u) << "none while the window is active";
}

}  // namespace
