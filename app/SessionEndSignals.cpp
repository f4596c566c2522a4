#include "SessionEndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <utility>

namespace {

constexpr int kSessionEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, read by the handler: only lock-free atomics may
// be touched there.
std::atomic<int> gWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSessionEndSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char number = static_cast<unsigned char>(signalNumber);
  const int fd = gWriteFd.load();
  // A full pipe loses the byte; enough others are waiting to be read.
  if (fd >= 0) {
    const ssize_t written = ::write(fd, &number, 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

}  // namespace

SessionEndSignals::SessionEndSignals(Handler onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (gWriteFd.load() >= 0) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  gWriteFd.store(fds[1]);

  struct sigaction action {};
  action.sa_handler = OnSessionEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSessionEndSignals); ++i) {
    ::sigaction(kSessionEndSignals[i], &action, &previous_[i]);
  }
  notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SessionEndSignals::ReadPending);
}

SessionEndSignals::~SessionEndSignals() {
  if (!IsActive()) return;
  for (std::size_t i = 0; i < std::size(kSessionEndSignals); ++i) {
    ::sigaction(kSessionEndSignals[i], &previous_[i], nullptr);
  }
  delete notifier_;
  const int writeFd = gWriteFd.exchange(-1);
  ::close(writeFd);
  ::close(readFd_);
}

void SessionEndSignals::ReadPending() {
  // A receiver may close the window that owns this object.
  const QPointer<SessionEndSignals> alive(this);
  unsigned char numbers[16];
  for (;;) {
    const ssize_t count = ::read(readFd_, numbers, sizeof(numbers));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    for (ssize_t i = 0; i < count; ++i) {
      // A copy: the handler may end this object, and its own copy with it.
      const Handler handler = onSignal_;
      handler(numbers[i]);
      if (!alive) return;
    }
  }
}
