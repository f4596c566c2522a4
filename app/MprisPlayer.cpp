/*
 * Turns D-Bus calls into the owner's commands in handleMessage, and reports changes the other way
 * through Update. Answers about the player read a fresh State from commands_.Now(); last_ and
 * lastTick_ keep the previous reading, which Update compares with the new one to decide what to
 * signal. Signals look the connection up by its name, so the constructor must have opened it. If
 * that or either registration fails, registered_ stays false, and Update and the destructor do
 * nothing.
 */
#include "MprisPlayer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QUrl>
#include <cstdlib>
#include <utility>

#include "SessionBus.h"

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A connection of its own, made when the player starts.
const QString kConnection = QStringLiteral("ruvowf-media-player");
// The one track: the open file.
const QString kTrack = QStringLiteral("/org/mpris/MediaPlayer2/ruvowf/track");
// A position further from where it would be by now than this was a seek.
constexpr std::int64_t kJumpMicroseconds = 700'000;

std::int64_t NowMilliseconds() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

MprisPlayer::MprisPlayer(const QString& name, QString identity, QString desktopEntry, Commands commands)
    : service_(kRoot + u'.' + name),
      identity_(std::move(identity)),
      desktopEntry_(std::move(desktopEntry)),
      commands_(std::move(commands)) {
  QDBusConnection bus = ConnectToSessionBus(kConnection);
  // The object is registered before the service name, so a client that sees the name appear
  // already finds the object. A failure at any step drops the connection, and with it whatever was
  // registered.
  if (!bus.isConnected() || !bus.registerVirtualObject(kObjectPath, this, QDBusConnection::SingleNode) ||
      !bus.registerService(service_)) {
    QDBusConnection::disconnectFromBus(kConnection);
    return;
  }
  registered_ = true;
  // The starting point for the first Update, which then reports just what changed since
  // registration.
  last_ = commands_.Now();
  lastTick_ = NowMilliseconds();
}

MprisPlayer::~MprisPlayer() {
  if (!registered_) return;
  QDBusConnection bus(kConnection);
  // The reverse of the constructor's order: the name goes first, so clients do not find a name
  // without its object.
  bus.unregisterService(service_);
  bus.unregisterObject(kObjectPath);
  QDBusConnection::disconnectFromBus(kConnection);
}

void MprisPlayer::Update() {
  if (!registered_) return;
  const State now = commands_.Now();
  const std::int64_t tick = NowMilliseconds();
  // Where playback should be by now, judged by the old status. Playing at 10,000,000 and read
  // again 2,000 ms later, it should stand at 12,000,000: a reading of 12,500,000 is 500,000 off
  // and passes as normal progress, while 13,000,000 is 1,000,000 off and counts as a seek. When
  // not playing, the expected position stays where it was.
  const std::int64_t expected =
      last_.PositionMicroseconds + (last_.Status == QLatin1String("Playing") ? (tick - lastTick_) * 1000 : 0);
  // A different file is reported through its metadata, so its new position is not taken for a
  // seek.
  const bool jumped = now.Path == last_.Path && std::llabs(now.PositionMicroseconds - expected) > kJumpMicroseconds;
  QVariantMap changed;
  if (now.Status != last_.Status) changed.insert(QStringLiteral("PlaybackStatus"), now.Status);
  // The three Can values depend on whether a file is open, so they travel with the metadata.
  // Position is left out of the changed properties; clients count it on themselves and learn of
  // jumps from Seeked.
  if (now.Path != last_.Path || now.LengthMicroseconds != last_.LengthMicroseconds) {
    changed.insert(QStringLiteral("Metadata"), Metadata(now));
    const QVariantMap all = PlayerProperties(now);
    for (const char* key : {"CanPlay", "CanPause", "CanSeek"}) changed.insert(key, all.value(key));
  }
  // Stored on every call, even when nothing is sent, so small timing differences are measured from
  // the latest reading and do not add up to a false seek.
  last_ = now;
  lastTick_ = tick;
  if (!changed.isEmpty()) Emit(kPlayer, changed);
  if (jumped) {
    QDBusMessage seeked = QDBusMessage::createSignal(kObjectPath, kPlayer, QStringLiteral("Seeked"));
    seeked << qint64{now.PositionMicroseconds};
    QDBusConnection(kConnection).send(seeked);
  }
}

void MprisPlayer::Emit(const QString& interface, const QVariantMap& changed) const {
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kProperties, QStringLiteral("PropertiesChanged"));
  // The empty list is the signal's third argument, the names of properties that are invalid
  // without a new value. Here each changed property comes with its value.
  signal << interface << changed << QStringList();
  QDBusConnection(kConnection).send(signal);
}

QVariantMap MprisPlayer::RootProperties() const {
  return {{QStringLiteral("CanQuit"), true},
          {QStringLiteral("CanRaise"), true},
          {QStringLiteral("HasTrackList"), false},
          {QStringLiteral("Identity"), identity_},
          {QStringLiteral("DesktopEntry"), desktopEntry_},
          {QStringLiteral("SupportedUriSchemes"), QStringList{QStringLiteral("file")}},
          {QStringLiteral("SupportedMimeTypes"),
           QStringList{QStringLiteral("audio/x-wav"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/flac"),
                       QStringLiteral("audio/ogg"), QStringLiteral("audio/x-aiff")}}};
}

QVariantMap MprisPlayer::Metadata(const State& state) const {
  // With no file open the map holds just the track id that MPRIS reserves for this case, and no
  // length, title or address.
  if (state.Path.isEmpty())
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
  const QUrl url = QUrl::fromLocalFile(state.Path);
  // The id must be wrapped as an object path, or it would travel as a plain string. SetPosition
  // later compares the id a client sends back with this same kTrack.
  return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kTrack))},
          {QStringLiteral("mpris:length"), qint64{state.LengthMicroseconds}},
          {QStringLiteral("xesam:title"), url.fileName()},
          {QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded)}};
}

QVariantMap MprisPlayer::PlayerProperties(const State& state) const {
  const bool open = !state.Path.isEmpty();
  // The types stored here decide the types on the bus and must agree with introspect: qint64 for
  // "x", double for "d". Equal minimum and maximum rates tell clients that the speed cannot be
  // changed.
  return {{QStringLiteral("PlaybackStatus"), state.Status},
          {QStringLiteral("Rate"), 1.0},
          {QStringLiteral("MinimumRate"), 1.0},
          {QStringLiteral("MaximumRate"), 1.0},
          {QStringLiteral("Volume"), 1.0},
          {QStringLiteral("Metadata"), Metadata(state)},
          {QStringLiteral("Position"), qint64{state.PositionMicroseconds}},
          {QStringLiteral("CanGoNext"), false},
          {QStringLiteral("CanGoPrevious"), false},
          {QStringLiteral("CanPlay"), open},
          {QStringLiteral("CanPause"), open},
          {QStringLiteral("CanSeek"), open},
          {QStringLiteral("CanControl"), true}};
}

// Returns true for a known method even when it has nothing to do, such as Play while playing.
// False means an unknown name or a wrong number of arguments.
bool MprisPlayer::Call(const QString& member, const QList<QVariant>& arguments) {
  const State state = commands_.Now();
  const bool playing = state.Status == QLatin1String("Playing");
  if (member == QLatin1String("Play")) {
    if (!playing) commands_.Play();
  } else if (member == QLatin1String("Pause")) {
    if (playing) commands_.Pause();
  } else if (member == QLatin1String("PlayPause")) {
    playing ? commands_.Pause() : commands_.Play();
  } else if (member == QLatin1String("Stop")) {
    commands_.Stop();
  } else if (member == QLatin1String("Next") || member == QLatin1String("Previous")) {
    // One file, no list.
  } else if (member == QLatin1String("Seek") && arguments.size() == 1) {
    // The offset is relative and may be negative. With a length of 60,000,000 and a position of
    // 55,000,000, an offset of 10,000,000 gives 65,000,000 and stops playback, while -60,000,000
    // gives -5,000,000 and is raised to 0. Landing exactly on the end also stops.
    const std::int64_t to = state.PositionMicroseconds + arguments[0].toLongLong();
    // Past the end is the next track, which there is not: playback stops.
    if (to >= state.LengthMicroseconds) {
      commands_.Stop();
    } else {
      commands_.SetPosition(std::max<std::int64_t>(to, 0));
    }
  } else if (member == QLatin1String("SetPosition") && arguments.size() == 2) {
    const QString track = arguments[0].value<QDBusObjectPath>().path();
    const std::int64_t to = arguments[1].toLongLong();
    // Stale or out of range: ignored, as the interface asks.
    if (track == kTrack && to >= 0 && to <= state.LengthMicroseconds) commands_.SetPosition(to);
  } else if (member == QLatin1String("OpenUri") && arguments.size() == 1) {
    const QUrl url(arguments[0].toString());
    // Addresses that are not local files are ignored, though the call still counts as handled.
    if (url.isLocalFile()) commands_.Open(url.toLocalFile());
  } else {
    return false;
  }
  return true;
}

bool MprisPlayer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString interface = message.interface();
  const QString member = message.member();
  const QList<QVariant> arguments = message.arguments();
  if (interface == kProperties) {
    // value() yields an empty variant for a missing argument, so a short message ends in an empty
    // map rather than an access past the list's end.
    const QString of = arguments.value(0).toString();
    const QVariantMap all = of == kRoot     ? RootProperties()
                            : of == kPlayer ? PlayerProperties(commands_.Now())
                                            : QVariantMap();
    // An interface that is not known gets an empty map here, whereas Get answers with an error.
    if (member == QLatin1String("GetAll")) {
      connection.send(message.createReply(QVariant(all)));
      return true;
    }
    if (member == QLatin1String("Get") && all.contains(arguments.value(1).toString())) {
      // Get must return a variant, so the value is wrapped once more; unwrapped, the reply would
      // carry the bare type.
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(arguments.value(1).toString())))));
      return true;
    }
    if (member == QLatin1String("Set")) {
      // Rate, Volume and the like stay as they are.
      connection.send(message.createReply());
      return true;
    }
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
    return true;
  }
  // D-Bus lets a caller leave the interface out. Raise and Quit are then recognised by name, and
  // other members fall through to the player.
  if (interface == kRoot ||
      (interface.isEmpty() && (member == QLatin1String("Raise") || member == QLatin1String("Quit")))) {
    if (member == QLatin1String("Raise")) {
      commands_.Raise();
    } else if (member == QLatin1String("Quit")) {
      commands_.Quit();
    } else {
      return false;
    }
    connection.send(message.createReply());
    return true;
  }
  if (interface == kPlayer || interface.isEmpty()) {
    // Returning false before any reply is sent leaves the answer to Qt.
    if (!Call(member, arguments)) return false;
    connection.send(message.createReply());
    // Reports the jump at once instead of waiting for the owner's next Update.
    if (member == QLatin1String("Seek") || member == QLatin1String("SetPosition")) Update();
    return true;
  }
  return false;
}

// Clients learn the names and types from this text, so a method or property changed in Call or the
// property maps must be changed here too.
QString MprisPlayer::introspect(const QString&) const {
  return QStringLiteral(R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/><method name="Quit"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="DesktopEntry" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/><method name="Previous"/><method name="Pause"/><method name="PlayPause"/>
  <method name="Stop"/><method name="Play"/>
  <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
  <method name="SetPosition"><arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/></method>
  <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
  <signal name="Seeked"><arg name="Position" type="x"/></signal>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Rate" type="d" access="readwrite"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Volume" type="d" access="readwrite"/>
  <property name="Position" type="x" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
)");
}
