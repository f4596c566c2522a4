// The program's single-instance start without its window, for process
// tests: a second start hands its argument to the first and ends; the first
// prints what reaches it ("ready", "open <path>", "signal <number>",
// "ended"), one line each, and ends on a session-end signal.
#include <QCoreApplication>
#include <cstdio>

#include "InstanceLock.h"
#include "OpenChannel.h"
#include "OpenChannelServer.h"
#include "SessionEndSignals.h"
#include "rvfConst.h"

namespace {

void PrintLine(const QByteArray& line) {
  std::printf("%s\n", line.constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  InstanceLock lock(InstanceLockName);
  if (lock.HeldByAnotherInstance()) {
    if (argc > 1 && argv[1][0] != '\0') SendDdeOpen(DdeServiceName, DdeTopicName, argv[1]);
    return 0;
  }
  QCoreApplication app(argc, argv);
  OpenChannelServer server(DdeServiceName, DdeTopicName,
                           [](const QString& macro) { PrintLine("open " + macro.toUtf8()); });
  SessionEndSignals sessionEnd([&](int number) {
    PrintLine("signal " + QByteArray::number(number));
    app.quit();
  });
  PrintLine(server.Listen() && sessionEnd.IsActive() ? "ready" : "not ready");
  const int code = app.exec();
  PrintLine("ended");
  return code;
}
