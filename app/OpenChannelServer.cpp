/*
 * Listens on the service's socket and turns each complete message into one call of the handler.
 * AcceptPending takes connections, StartConnection gives each a notifier and a deadline, ReadFrom
 * collects bytes until the sender closes, and Finish decodes them and queues the handler. A
 * connection ends through Close, which frees it, so no caller may use its reference afterwards.
 * All of it is driven by Qt's event loop over non-blocking descriptors.
 */
#include "OpenChannelServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr int kListenBacklog = 16;
constexpr std::size_t kReadChunk = 4096;

// Removes a socket of ours left at `path`; true when the path is free.
bool RemoveStaleSocket(const std::string& path) {
  struct stat status {};
  // A missing entry means the path is free; another error leaves that unknown and counts as not
  // free.
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  // A file, a link or another user's socket is left alone, and Listen then fails.
  if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid()) return false;
  // unlink removes the entry itself and never follows it.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool FromSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  // The kernel supplies these credentials, so they do not depend on anything the sender writes.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace

// Held by unique_ptr, so its address stays the same while connections_ grows; the lambdas in
// StartConnection keep that address.
struct OpenChannelServer::Connection {
  int fd = -1;
  std::string received;
  QSocketNotifier* notifier = nullptr;
  QTimer* deadline = nullptr;
};

OpenChannelServer::OpenChannelServer(std::string service, std::string topic, MacroHandler onMacro, QObject* parent)
    : OpenChannelServer(std::move(service), std::move(topic), std::move(onMacro), Limits{}, parent) {}

OpenChannelServer::OpenChannelServer(std::string service, std::string topic, MacroHandler onMacro, Limits limits,
                                     QObject* parent)
    : QObject(parent),
      service_(std::move(service)),
      topic_(std::move(topic)),
      onMacro_(std::move(onMacro)),
      limits_(limits) {}

OpenChannelServer::~OpenChannelServer() {
  while (!connections_.empty()) Close(*connections_.back());
  if (listenFd_ < 0) return;
  // Deleted before its descriptor is closed, so it never watches a closed one.
  delete listenNotifier_;
  ::close(listenFd_);
  struct stat status {};
  // Another instance may have put its own socket at this path since. Device and inode, noted in
  // Listen, show whether the entry is still the one made here.
  if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == socketDevice_ && status.st_ino == socketInode_) {
    ::unlink(path_.c_str());
  }
}

bool OpenChannelServer::Listen() {
  if (IsListening()) return true;
  path_ = OpenChannelPath(service_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since the zeroed last byte must remain as
  // terminator.
  if (path_.empty() || path_.size() >= sizeof(address.sun_path) || !RemoveStaleSocket(path_)) return false;
  std::memcpy(address.sun_path, path_.data(), path_.size());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // The socket file takes the socket's mode (less the umask) when it is
  // bound, so it never exists with rights for anybody else.
  struct stat status {};
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return false;
  }
  if (::listen(fd, kListenBacklog) != 0 || ::lstat(path_.c_str(), &status) != 0) {
    ::close(fd);
    ::unlink(path_.c_str());
    return false;
  }
  listenFd_ = fd;
  socketDevice_ = status.st_dev;
  socketInode_ = status.st_ino;
  listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(listenNotifier_, &QSocketNotifier::activated, this, &OpenChannelServer::AcceptPending);
  return true;
}

void OpenChannelServer::AcceptPending() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // These two errors concern a single attempt, so the loop goes on; others, including an empty
      // queue, end this round.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Surplus connections are accepted and closed at once rather than left waiting in the backlog.
    if (connections_.size() >= limits_.maxConnections || !FromSameUser(fd)) {
      ::close(fd);
      continue;
    }
    StartConnection(fd);
  }
}

void OpenChannelServer::StartConnection(int fd) {
  auto connection = std::make_unique<Connection>();
  Connection* raw = connection.get();
  raw->fd = fd;
  raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  raw->deadline = new QTimer(this);
  raw->deadline->setSingleShot(true);
  connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { ReadFrom(*raw); });
  connect(raw->deadline, &QTimer::timeout, this, [this, raw] { Close(*raw); });
  // Started once and not renewed by arriving bytes, so it limits the whole connection and a slow
  // sender cannot stretch it.
  raw->deadline->start(limits_.connectionTime);
  connections_.push_back(std::move(connection));
}

void OpenChannelServer::ReadFrom(Connection& connection) {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t count = ::read(connection.fd, chunk, sizeof(chunk));
    if (count > 0) {
      // Checked before appending, so the stored message never exceeds the limit.
      if (connection.received.size() + static_cast<std::size_t>(count) > limits_.maxMessageBytes) {
        Close(connection);
        return;
      }
      connection.received.append(chunk, static_cast<std::size_t>(count));
    } else if (count == 0) {
      // End of stream marks the message as complete; its content is not examined earlier.
      Finish(connection);
      return;
    } else if (errno != EINTR) {
      // EAGAIN means no more bytes for now: the connection stays open until the notifier fires
      // again or the deadline passes.
      if (errno != EAGAIN) Close(connection);
      return;
    }
  }
}

void OpenChannelServer::Finish(Connection& connection) {
  // Decoded into a string of its own before Close frees the received bytes.
  const std::optional<std::string> path = DecodeOpenMessage(connection.received, topic_);
  Close(connection);
  if (!path) return;
  const QString macro = QFile::decodeName(QByteArray::fromStdString(*path));
  // Queued, so the handler runs from the event loop and not inside the notifier's signal; if the
  // server is destroyed first, the call is dropped.
  QMetaObject::invokeMethod(
      this,
      [this, macro] {
        // A copy: the handler may end this server, and its own copy with it.
        const MacroHandler handler = onMacro_;
        handler(macro);
      },
      Qt::QueuedConnection);
}

void OpenChannelServer::Close(Connection& connection) {
  // Called from the notifier's and the timer's own signals: they may only
  // be deleted once control has gone back to the event loop.
  connection.notifier->setEnabled(false);
  connection.notifier->deleteLater();
  connection.deadline->stop();
  connection.deadline->deleteLater();
  ::close(connection.fd);
  // Erasing the entry destroys the Connection, so this comes last.
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [&](const std::unique_ptr<Connection>& held) { return held.get() == &connection; });
  if (found != connections_.end()) connections_.erase(found);
}
