#include "host/outputs/interrupt_signal.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t requestedSignal = 0;

// The temporary file being written, as the handler reads it: only changed while the stop
// signals are held, so the handler never sees it half set.
char temporaryFile[PATH_MAX] = "";
volatile sig_atomic_t temporaryFileSet = 0;

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: a second signal removes the temporary file, then meets the
// signal's own default action.
void OnStopSignal(int signal) {
  if (requestedSignal == 0) {
    requestedSignal = signal;
    return;
  }
  if (signal != requestedSignal) return;
  if (temporaryFileSet) ::unlink(temporaryFile);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  raise(signal);
}

}  // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_mask = StopSignalSet();  // one handler at a time
  // Reads and writes resume; every sleep is cut short by the signal all the same.
  action.sa_flags = SA_RESTART;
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

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t stops = StopSignalSet();
  sigprocmask(SIG_BLOCK, &stops, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void SetTemporaryFileOnStop(const char* path) {
  temporaryFileSet = 0;
  if (path == nullptr || std::strlen(path) >= sizeof temporaryFile) return;
  std::strcpy(temporaryFile, path);
  temporaryFileSet = 1;
}
