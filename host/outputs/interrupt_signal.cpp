#include "host/outputs/interrupt_signal.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t requestedSignal = 0;

// What gives back what the process took (the terminal) before a second signal ends it.
void (*volatile beforeAbruptEnd)() = nullptr;

// The temporary files being written, as the handler reads them: only changed while the stop
// signals are held, so the handler never sees one half set.
constexpr int kTemporaryFilePlaces = 4;
char temporaryFiles[kTemporaryFilePlaces][PATH_MAX] = {};
volatile sig_atomic_t temporaryFileSet[kTemporaryFilePlaces] = {};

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
  for (int place = 0; place < kTemporaryFilePlaces; ++place) {
    if (temporaryFileSet[place]) ::unlink(temporaryFiles[place]);
  }
  if (beforeAbruptEnd) beforeAbruptEnd();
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

void SetBeforeAbruptEnd(void (*action)()) { beforeAbruptEnd = action; }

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

int RememberTemporaryFileOnStop(const char* path) {
  if (std::strlen(path) >= sizeof temporaryFiles[0]) return -1;
  for (int place = 0; place < kTemporaryFilePlaces; ++place) {
    if (temporaryFileSet[place]) continue;
    std::strcpy(temporaryFiles[place], path);
    temporaryFileSet[place] = 1;
    return place;
  }
  return -1;
}

void ForgetTemporaryFileOnStop(int place) {
  if (place >= 0 && place < kTemporaryFilePlaces) temporaryFileSet[place] = 0;
}
