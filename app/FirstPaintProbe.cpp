/*
 * Installs an event filter that waits for the window's first paint event, then prints the time and
 * quits from the event loop. Without a non-empty environment variable nothing is installed.
 */
#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      // Set before the report is queued, so a second paint cannot queue another.
      seen_ = true;
      // After the paint itself has run.
      QTimer::singleShot(0, this, [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-paint %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    // Passed on unconsumed, so the window still paints.
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

void InstallFirstPaintProbe(QWidget& window) {
  if (qEnvironmentVariableIsEmpty("RUVOWF_FIRST_PAINT_PROBE")) return;
  window.installEventFilter(new FirstPaintProbe(&window));
}
