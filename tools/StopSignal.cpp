/*
 * Catches SIGINT and SIGTERM in a flag shared by the whole process, and puts the former handlers
 * back on destruction.
 */
#include "StopSignal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnSignal(int) { stopSignal = 1; }

}  // namespace

StopSignal::StopSignal() {
  stopSignal = 0;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Once caught, a signal returns to its default action, so its next arrival ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInterrupt_);
  sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignal::~StopSignal() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
}

bool StopSignal::Requested() { return stopSignal != 0; }
