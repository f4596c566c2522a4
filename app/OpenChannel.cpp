#include "OpenChannel.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "UserRuntimeFolder.h"

namespace {

constexpr char kNul = '\0';
// Each of connect and send waits at most this long, so that a second start
// ends well within a fifth of a second even when the first instance hangs.
constexpr suseconds_t kSendTimeoutMicroseconds = 75'000;

// Closes the descriptor on every way out of SendDdeOpen.
class SocketHandle {
 public:
  explicit SocketHandle(int fd) : fd_(fd) {}
  ~SocketHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool Connect(int fd, const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The send timeout also bounds the wait for room in a full backlog.
  const timeval timeout{0, kSendTimeoutMicroseconds};
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) return false;
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a receiver that has gone must not kill the sender.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

std::string OpenChannelPath(std::string_view service) { return UserRuntimePath(std::string(service) + ".socket"); }

std::optional<std::string> EncodeOpenMessage(std::string_view topic, std::string_view macro) {
  if (topic.find(kNul) != std::string_view::npos || macro.find(kNul) != std::string_view::npos) return std::nullopt;
  if (topic.size() + macro.size() + 2 > kMaxOpenMessageBytes) return std::nullopt;
  std::string message;
  message.reserve(topic.size() + macro.size() + 2);
  message.append(topic).push_back(kNul);
  message.append(macro).push_back(kNul);
  return message;
}

std::optional<std::string> DecodeOpenMessage(std::string_view message, std::string_view topic) {
  if (message.size() > kMaxOpenMessageBytes || message.empty() || message.back() != kNul) return std::nullopt;
  const std::size_t topicEnd = message.find(kNul);
  // The topic's NUL may not be the last byte: the path needs its own.
  if (topicEnd + 1 == message.size() || message.substr(0, topicEnd) != topic) return std::nullopt;
  const std::string_view path = message.substr(topicEnd + 1, message.size() - topicEnd - 2);
  if (path.find(kNul) != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

bool SendDdeOpen(std::string_view service, std::string_view topic, std::string_view macro) {
  const std::optional<std::string> message = EncodeOpenMessage(topic, macro);
  const std::string path = OpenChannelPath(service);
  if (!message || path.empty()) return false;
  const SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0 || !Connect(socket.Get(), path)) return false;
  if (!SendAll(socket.Get(), *message)) {
    std::printf("%d\n", errno);
    std::fflush(stdout);
    return false;
  }
  return true;
}

std::string AbsoluteArgument(const std::string& argument) {
  if (argument.empty() || argument.front() == '/') return argument;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return argument;
  return (folder / argument).string();
}
