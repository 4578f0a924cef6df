// The stop requests a person or the system sends: Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT.
// The first one asks the run to end at the start of the next retrace, or within 20 ms of a sleep
// (an idle or a pacing), with exit code 128 + the signal's number (130 for Ctrl+C);
// a second one of the same signal ends the process at once, as the plain signal would, after
// removing the temporary file being written, if any.
#pragma once

#include <signal.h>

void InstallStopHandlers();
// An async-signal-safe action that a second stop signal takes before it ends the process (the
// terminal given back); nullptr for none.
void SetBeforeAbruptEnd(void (*action)());
// The signal of the first stop request, or 0 when none has come.
int RequestedStopSignal();
// Forgets a request, for a new run in the same process.
void ResetStopRequest();
// The stop's line for a signal: "interrupted (Ctrl+C)", "stopped by SIGTERM"...
const char* StopSignalDescription(int signal);

// Holds the stop signals back while it lives; one that came meanwhile is handled at its end.
// A file is created, renamed or removed under it, so that the stop path knows at every moment
// which temporary file exists.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Names a temporary file being written, for a second stop signal to remove: its place among
// the few that can exist at once (the recording's and a capture's), or -1 when none is left or
// the name is too long. Called with the stop signals held.
int RememberTemporaryFileOnStop(const char* path);
// Forgets the file of a place RememberTemporaryFileOnStop gave (-1: none), once it is renamed
// or removed. Called with the stop signals held.
void ForgetTemporaryFileOnStop(int place);
