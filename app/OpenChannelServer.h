// The receiving end of the open channel (see OpenChannel.h), served by the
// event loop of the thread that creates it: the GUI thread.
//
// Only the holder of the single-instance lock may listen: listening replaces
// a socket left at the channel's path by a crashed instance. Anything else
// found at that path (a link, a file, a folder, a socket of another user)
// is neither followed nor removed, and the server does not listen.
//
// A message is taken once its sender has closed the connection. A
// connection that sends a malformed message (wrong topic, missing or extra
// NUL, bytes after the path, too long) or stays open longer than allowed is
// closed and forgotten; connections beyond the allowed number, and
// connections from another user, are closed at once. None of them keeps
// a later good message from arriving.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OpenChannel.h"

class QSocketNotifier;

class OpenChannelServer : public QObject {
 public:
  // Receives the path of each good message, as text. It is called from the
  // event loop, never from inside the server's own handling, so it may run
  // a nested event loop or destroy the server.
  using MacroHandler = std::function<void(const QString& macro)>;

  struct Limits {
    std::size_t maxMessageBytes = kMaxOpenMessageBytes;
    std::chrono::milliseconds connectionTime{2000};
    std::size_t maxConnections = 8;
  };

  OpenChannelServer(std::string service, std::string topic, MacroHandler onMacro, QObject* parent = nullptr);
  OpenChannelServer(std::string service, std::string topic, MacroHandler onMacro, Limits limits,
                    QObject* parent = nullptr);
  // Closes every connection and removes the socket file it created (and
  // only that file, should another have taken its place).
  ~OpenChannelServer() override;

  // Starts listening at OpenChannelPath(service). False when there is no
  // private folder, something other than our own socket is in the way, or
  // the socket cannot be made.
  bool Listen();
  bool IsListening() const { return listenFd_ >= 0; }
  const std::string& SocketPath() const { return path_; }
  std::size_t OpenConnections() const { return connections_.size(); }

 private:
  struct Connection;

  void AcceptPending();
  void StartConnection(int fd);
  void ReadFrom(Connection& connection);
  void Finish(Connection& connection);
  void Close(Connection& connection);

  std::string service_;
  std::string topic_;
  MacroHandler onMacro_;
  Limits limits_;
  std::string path_;
  int listenFd_ = -1;
  dev_t socketDevice_ = 0;
  ino_t socketInode_ = 0;
  QSocketNotifier* listenNotifier_ = nullptr;
  std::vector<std::unique_ptr<Connection>> connections_;
};
