/*
 * Turns SIGINT into a flag that the run polls.
 */
#include "host/interrupt_signal.h"

#include <signal.h>

namespace {

volatile sig_atomic_t interruptRequested = 0;

void OnInterrupt(int) { interruptRequested = 1; }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action once the first signal arrives; SA_RESTART lets
  // interrupted system calls resume.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return interruptRequested != 0; }

void ResetInterruptRequest() { interruptRequested = 0; }
