// One run of a program on the emulated PC with the rotdemo host, as main makes it and the host's
// tests make it: the machine built from the settings, the host watching its retraces, the keys
// scripted for retrace 0 typed, and the ways a run can end gathered into one outcome.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "host/core/run_outcome.h"
#include "host/core/settings.h"
#include "host/native/display.h"
#include "host/native/rotdemo_host.h"
#include "platform/pc/machine.h"

class RotdemoRun {
 public:
  // output receives the program's standard output, errors the host's warnings.
  RotdemoRun(const Settings& settings, Display& display, std::FILE* output = stdout,
             std::FILE* errors = stderr);
  RotdemoRun(const RotdemoRun&) = delete;
  RotdemoRun& operator=(const RotdemoRun&) = delete;

  Machine& machine() { return machine_; }

  // Runs program to its end (host/core/run_outcome.h); the outcome's warnings are said at once.
  RunOutcome Run(const std::function<void()>& program);

 private:
  std::FILE* errors_;
  RotdemoHost host_;  // sees the machine only once it runs
  Machine machine_;
};
