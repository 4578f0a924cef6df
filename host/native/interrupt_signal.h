// The stop requests a person or the system sends: Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT.
// The first one asks the run to end at the start of the next retrace, or within 20 ms of a sleep
// (an idle or a pacing), with exit code 128 + the signal's number (130 for Ctrl+C);
// a second one of the same signal ends the process at once, as the plain signal would.
#pragma once

void InstallStopHandlers();
// The signal of the first stop request, or 0 when none has come.
int RequestedStopSignal();
// Forgets a request, for a new run in the same process.
void ResetStopRequest();
// The stop's line for a signal: "interrupted (Ctrl+C)", "stopped by SIGTERM"...
const char* StopSignalDescription(int signal);
