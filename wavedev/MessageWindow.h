// The hidden receiver of a playback component's done notifications.
//
// Devices post finished blocks from any thread into a fixed ring; the
// owning thread's event loop hands them to the component one per wake-up,
// in the order posted, so a handler that runs a nested event loop still
// sees the later ones. A device's real-time thread must neither allocate,
// lock nor make a system call, so a post from another thread only goes into
// the ring, and the owning thread looks for posts every kPollMilliseconds
// while polling is on (while a device is open); a post from the owning
// thread wakes it at once through an eventfd.
//
// Notifications of a finished playback run are retired when the run stops:
// they are still delivered, later and in order, but without their header,
// because the blocks they name are gone by then.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include "DoneRing.h"
#include "WakeupFd.h"
#include "WaveDevice.h"

class MessageWindow final : public QObject, public WaveNotifyTarget {
 public:
  // header is null for a notification of an earlier run.
  using DoneHandler = std::function<void(WaveHeader* header)>;
  using ErrorHandler = std::function<void(const std::exception& error)>;

  // Lives on the calling thread, which must run a Qt event loop.
  MessageWindow(DoneHandler onDone, ErrorHandler onError);

  void PostDone(WaveHeader* header) noexcept override;

  // Called on the owning thread after the device handed back all blocks of a
  // run: the notifications not yet delivered lose their header.
  void RetirePending();

  // Notifications posted and not yet delivered.
  std::uint32_t PendingCount() const;

  // Looks for posts from other threads every kPollMilliseconds, or stops.
  void SetPolling(bool on);
  // A quarter of a playback block, of which the device holds four: the
  // refill waits no longer than that, and the window wakes 40 times a second.
  static constexpr int kPollMilliseconds = 25;

 private:
  void DeliverOne();

  DoneHandler onDone_;
  ErrorHandler onError_;
  DoneRing ring_;
  // Posts that found the ring full. Cannot happen while each run keeps at
  // most one notification per block in flight; if it ever did, the count
  // stays right and only the refill of those blocks is lost.
  std::atomic<std::uint32_t> overflowed_{0};
  std::uint32_t retired_ = 0;
  WakeupFd wakeup_;
  QSocketNotifier notifier_;
  QTimer poll_;
  const std::thread::id owner_ = std::this_thread::get_id();
};
