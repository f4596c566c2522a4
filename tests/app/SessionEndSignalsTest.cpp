/*
 * These tests raise real signals in the test process and check that SessionEndSignals hands them
 * to its callback from the event loop rather than from the signal handler. While a receiver is
 * active it holds the process-wide handlers, and its destruction puts the former ones back. Since
 * that state is shared by the whole process, each receiver here ends with its test.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

#include "InstanceTestSupport.h"
#include "SessionEndSignals.h"

namespace {

class SessionEndSignalTest : public testing::TestWithParam<int> {};

TEST_P(SessionEndSignalTest, ArrivesAsACallInTheEventLoop) {
  std::vector<int> received;
  SessionEndSignals receiver([&](int number) { received.push_back(number); });
  // Must hold before raising: with no handler in place, the default action of these signals ends
  // the test process.
  ASSERT_TRUE(receiver.IsActive());
  ASSERT_EQ(std::raise(GetParam()), 0);
  // Nothing runs inside the handler itself.
  EXPECT_TRUE(received.empty());
  ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<int>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGINT ? "SIGINT"
                                                                     : "SIGHUP");
                         });

void CountingHandler(int) {}

TEST(SessionEndSignals, EndRestoresTheFormerHandlers) {
  struct sigaction custom {};
  // A recognisable handler goes in first, so the test can tell the former handler from the default
  // one.
  custom.sa_handler = CountingHandler;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGHUP, &custom, &saved), 0);
  {
    SessionEndSignals receiver([](int) {});
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, CountingHandler);
  }
  struct sigaction after {};
  ::sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, CountingHandler);
  struct sigaction term {};
  ::sigaction(SIGTERM, nullptr, &term);
  EXPECT_EQ(term.sa_handler, SIG_DFL);
  ::sigaction(SIGHUP, &saved, nullptr);
}

TEST(SessionEndSignals, OnlyOneIsActiveAtATime) {
  SessionEndSignals first([](int) {});
  SessionEndSignals second([](int) {});
  EXPECT_TRUE(first.IsActive());
  EXPECT_FALSE(second.IsActive());
}

TEST(SessionEndSignals, HandlerMayEndTheReceiver) {
  int calls = 0;
  std::unique_ptr<SessionEndSignals> receiver;
  receiver = std::make_unique<SessionEndSignals>([&](int) {
    ++calls;
    receiver.reset();
  });
  // Both signals are pending before the loop runs. The first call destroys the receiver, so the
  // second must be dropped and the count stays at 1.
  std::raise(SIGTERM);
  std::raise(SIGINT);
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  PumpFor(50);
  EXPECT_EQ(calls, 1);
  // Its end restored the default: a new receiver can be made.
  SessionEndSignals next([](int) {});
  EXPECT_TRUE(next.IsActive());
}

}  // namespace
