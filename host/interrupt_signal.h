// Ctrl+C (SIGINT): the first one asks the run to end at the start of the next retrace, with
// exit code 130; a second one ends the process at once, as a plain SIGINT would.
#pragma once

void InstallInterruptHandler();
bool InterruptRequested();
// Forgets a request, for a new run in the same process.
void ResetInterruptRequest();
