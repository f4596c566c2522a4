// The window as a media player of the desktop: the MPRIS 2 interfaces on
// the session bus (org.mpris.MediaPlayer2 and its .Player), so that media
// keys and the desktop's media panel see what plays and drive it. Calls
// arrive on the thread that made the player and go to its commands; the
// owner tells it of changes with Update. Without a session bus, or with
// its name taken, it does nothing.
//
// The object answers the bus's messages itself (a virtual object), which
// needs no generated meta-object code.
#pragma once

#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class MprisPlayer final : public QDBusVirtualObject {
 public:
  struct State {
    QString Status;                         // "Playing", "Paused" or "Stopped"
    QString Path;                           // the open file; empty for none
    std::int64_t LengthMicroseconds = 0;    // of the open file
    std::int64_t PositionMicroseconds = 0;  // where it plays or stands
    bool operator==(const State&) const = default;
  };
  struct Commands {
    std::function<void()> Play, Pause, Stop, Raise, Quit;
    std::function<void(std::int64_t microseconds)> SetPosition;
    std::function<void(const QString& path)> Open;
    std::function<State()> Now;
  };

  // Registers as "org.mpris.MediaPlayer2.<name>" on the session bus.
  MprisPlayer(const QString& name, QString identity, QString desktopEntry, Commands commands);
  ~MprisPlayer() override;
  MprisPlayer(const MprisPlayer&) = delete;
  MprisPlayer& operator=(const MprisPlayer&) = delete;

  bool Registered() const { return registered_; }
  // Tells the clients what changed since the last call: the status, the
  // file, and a position that jumped (a seek) rather than moved on.
  void Update();

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QVariantMap RootProperties() const;
  QVariantMap PlayerProperties(const State& state) const;
  QVariantMap Metadata(const State& state) const;
  // The player's methods; false for one it does not have.
  bool Call(const QString& member, const QList<QVariant>& arguments);
  void Emit(const QString& interface, const QVariantMap& changed) const;

  QString service_;
  QString identity_;
  QString desktopEntry_;
  Commands commands_;
  bool registered_ = false;
  State last_;
  std::int64_t lastTick_ = 0;  // when last_ was taken, in milliseconds
};
