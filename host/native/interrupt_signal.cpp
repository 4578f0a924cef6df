/*
 * Turns stop signals into a number that the run polls: the handler only records it, and what
 * follows is left to the callers that read, describe or clear it.
 */
#include "host/native/interrupt_signal.h"

#include <signal.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t requestedSignal = 0;

void OnStopSignal(int signal) {
  // Later signals change nothing: a SIGTERM after Ctrl+C leaves SIGINT here, so the exit code
  // stays 130.
  if (requestedSignal == 0) requestedSignal = signal;
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes resume; every sleep is cut short by the signal all the same.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int RequestedStopSignal() { return requestedSignal; }

void ResetStopRequest() { requestedSignal = 0; }

const char* StopSignalDescription(int signal) {
  switch (signal) {
    case SIGINT:
      return "interrupted (Ctrl+C)";
    case SIGTERM:
      return "stopped by SIGTERM";
    case SIGHUP:
      return "stopped by SIGHUP (the terminal went away)";
    case SIGQUIT:
      return "stopped by SIGQUIT";
    default:
      return "stopped by a signal";
  }
}
