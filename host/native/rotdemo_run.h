// One run of a program on the emulated PC with the rotdemo host, as main makes it and the host's
// tests make it: the machine built from the settings, the host watching its retraces, the keys
// scripted for retrace 0 typed, and the ways a run can end gathered into one outcome.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "host/core/settings.h"
#include "host/native/display.h"
#include "host/native/rotdemo_host.h"
#include "platform/pc/machine.h"

constexpr const char* kOutOfMemoryMessage =
    "out of memory: the host could not get the memory it needs";

struct RunOutcome {
  int exitCode = 0;
  bool hostStopped = false;  // the host ended the run (HostStop)
  std::string stopMessage;   // why the host or a fault of the emulated PC ended it
};

class RotdemoRun {
 public:
  // output receives the program's standard output, errors the host's warnings.
  RotdemoRun(const Settings& settings, Display& display, std::FILE* output = stdout,
             std::FILE* errors = stderr);
  RotdemoRun(const RotdemoRun&) = delete;
  RotdemoRun& operator=(const RotdemoRun&) = delete;

  Machine& machine() { return machine_; }

  // Runs program to its end: its exit code, the host's stop (a stop signal that came at any
  // moment before the end among them), or a fault of the emulated PC (a
  // memory access outside the address space) as kExitInternalFault. Scripted keys that were
  // lost are said at the end, in one line.
  RunOutcome Run(const std::function<void()>& program);

 private:
  RotdemoHost host_;  // sees the machine only once it runs
  Machine machine_;
};
