/*
 * Checks that MessageWindow hands posted wave headers to its handler through the Qt event loop, in
 * posting order and on the window's own thread. Each test posts headers, runs DeliverNotifications
 * and compares the recorded pointers with the expected sequence. That call gives up after five
 * seconds, so a lost notification shows as a failed comparison and not as a hang.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EventPump.h"
#include "MessageWindow.h"

namespace {

TEST(MessageWindowTest, DeliversNotificationsFromAnotherThreadInOrderOnItsOwnThread) {
  std::vector<WaveHeader> headers(40);
  std::vector<WaveHeader*> delivered;
  bool onOwnThread = true;
  QThread* ownThread = QThread::currentThread();
  MessageWindow window(
      [&](WaveHeader* header) {
        delivered.push_back(header);
        // Once false the flag stays false, so a single delivery on the wrong thread fails the
        // test.
        onOwnThread = onOwnThread && QThread::currentThread() == ownThread;
      },
      [](const std::exception&) {});
  window.SetPolling(true);
  std::thread poster([&] {
    for (auto& header : headers) window.PostDone(&header);
  });
  // The join blocks this thread's event loop until all 40 headers are posted, and it keeps the
  // poster from touching shared data during the checks below.
  poster.join();
  DeliverNotifications(window);
  ASSERT_EQ(delivered.size(), headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(delivered[i], &headers[i]) << i;
  EXPECT_TRUE(onOwnThread);
}

TEST(MessageWindowTest, RetiredNotificationsArriveFirstAndWithoutTheirHeader) {
  WaveHeader old1, old2, current;
  std::vector<WaveHeader*> delivered;
  MessageWindow window([&](WaveHeader* header) { delivered.push_back(header); }, [](const std::exception&) {});
  window.PostDone(&old1);
  window.PostDone(&old2);
  window.RetirePending();
  window.PostDone(&current);
  // Retired notifications still count as pending; they arrive as nullptr, so the handler never
  // sees the old headers.
  EXPECT_EQ(window.PendingCount(), 3u);
  DeliverNotifications(window);
  EXPECT_EQ(delivered, (std::vector<WaveHeader*>{nullptr, nullptr, &current}));
}

TEST(MessageWindowTest, HandlerErrorGoesToTheErrorDisplayAndLaterNotificationsStillArrive) {
  WaveHeader first, second;
  std::vector<WaveHeader*> delivered;
  std::vector<std::string> errors;
  MessageWindow window(
      [&](WaveHeader* header) {
        delivered.push_back(header);
        // The header is recorded before the throw, so the list shows both deliveries even though
        // the first one fails.
        if (header == &first) throw std::runtime_error("cannot read block");
      },
      [&](const std::exception& error) { errors.push_back(error.what()); });
  window.PostDone(&first);
  window.PostDone(&second);
  DeliverNotifications(window);
  EXPECT_EQ(delivered, (std::vector<WaveHeader*>{&first, &second}));
  EXPECT_EQ(errors, std::vector<std::string>{"cannot read block"});
}

TEST(MessageWindowTest, HandlerRunningANestedEventLoopSeesTheLaterNotificationsInOrder) {
  WaveHeader headers[3];
  std::vector<WaveHeader*> delivered;
  // The handler needs the window it is being passed to, so it goes through a pointer that is set
  // before anything is posted.
  MessageWindow* windowPtr = nullptr;
  MessageWindow window(
      [&](WaveHeader* header) {
        delivered.push_back(header);
        // As a modal dialog or a wait-for-stop loop would.
        if (header == &headers[0]) DeliverNotifications(*windowPtr);
      },
      [](const std::exception&) {});
  windowPtr = &window;
  for (auto& header : headers) window.PostDone(&header);
  DeliverNotifications(window);
  EXPECT_EQ(delivered, (std::vector<WaveHeader*>{&headers[0], &headers[1], &headers[2]}));
}

}  // namespace
