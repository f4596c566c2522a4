/*
 * Carries done notifications to the handler on the owning thread. PostDone stores them, a signal
 * on wakeup_ leads to DeliverOne, and that signals again while more are left. A pending
 * notification is counted in one of three places, which PendingCount adds up: retired, overflowed
 * or still in the ring.
 */
#include "MessageWindow.h"

#include <stdexcept>
#include <utility>

MessageWindow::MessageWindow(DoneHandler onDone, ErrorHandler onError)
    : onDone_(std::move(onDone)), onError_(std::move(onError)), notifier_(wakeup_.Descriptor(), QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { DeliverOne(); });
  poll_.setInterval(kPollMilliseconds);
  QObject::connect(&poll_, &QTimer::timeout, this, [this] {
    if (PendingCount() > 0) wakeup_.Signal();
  });
}

void MessageWindow::PostDone(WaveHeader* header) noexcept {
  if (!ring_.Push(header)) overflowed_.fetch_add(1, std::memory_order_relaxed);
  // Reading the thread's id is no system call.
  if (std::this_thread::get_id() == owner_) wakeup_.Signal();
}

void MessageWindow::SetPolling(bool on) {
  if (on) {
    poll_.start();
  } else {
    poll_.stop();
  }
}

void MessageWindow::RetirePending() {
  WaveHeader* header = nullptr;
  while (ring_.Pop(header)) ++retired_;
  // The exchange reads and zeroes the count in one step, so an overflow from another thread in
  // between is not lost.
  retired_ += overflowed_.exchange(0, std::memory_order_relaxed);
  if (retired_ > 0) wakeup_.Signal();
}

std::uint32_t MessageWindow::PendingCount() const {
  return retired_ + overflowed_.load(std::memory_order_relaxed) + ring_.Size();
}

void MessageWindow::DeliverOne() {
  // Cleared first, because the Signal further down must last until the next wake-up.
  wakeup_.Clear();
  WaveHeader* header = nullptr;
  // Retired notifications are older than anything in the ring.
  if (retired_ > 0) {
    --retired_;  // delivered without its header
  } else if (!ring_.Pop(header)) {
    // With no overflow either, this wake-up has nothing to deliver; otherwise the overflowed post
    // goes out with a null header.
    if (overflowed_.load(std::memory_order_relaxed) == 0) return;
    overflowed_.fetch_sub(1, std::memory_order_relaxed);
  }
  // Signalled before the handler runs, so that a nested event loop inside it is woken for the
  // rest.
  if (retired_ > 0 || !ring_.Empty() || overflowed_.load(std::memory_order_relaxed) > 0) wakeup_.Signal();
  // An error of the handler must not unwind through the event loop.
  try {
    onDone_(header);
  } catch (const std::exception& error) {
    onError_(error);
  } catch (...) {
    onError_(std::runtime_error("unknown error in the playback handler"));
  }
}
