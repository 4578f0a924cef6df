// One run of a program on the emulated PC with the native host, as main makes it and the host's
// tests make it: the machine built from the settings, the shared run (host/core/run_host.h)
// watching its retraces through the native port, its recorders, and the run's outcome
// (host/core/run_outcome.h), its warnings said on the host's error stream.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "host/core/display.h"
#include "host/core/run_host.h"
#include "host/core/run_outcome.h"
#include "host/core/settings.h"
#include "host/native/native_port.h"
#include "host/outputs/output_files.h"
#include "host/outputs/recorders.h"
#include "platform/pc/machine.h"

class NativeRun {
 public:
  // output receives the program's standard output, errors the host's warnings.
  NativeRun(const Settings& settings, Display& display, std::FILE* output = stdout,
            std::FILE* errors = stderr);
  NativeRun(const NativeRun&) = delete;
  NativeRun& operator=(const NativeRun&) = delete;

  Machine& machine() { return machine_; }
  RunHost& host() { return host_; }
  // Where the recording goes (ROTDEMO_RECORD=FILE.gif), as PrepareRecordingFile found it; by
  // default the file named.
  void RecordTo(const OutputTarget& target) { recordings_.animation = target; }

  // Runs program to its end (host/core/run_outcome.h); the outcome's warnings are said at once.
  // A stop signal that came at any moment before the end is the run's end.
  RunOutcome Run(const std::function<void()>& program);

 private:
  void KeepRecording(RunOutcome& outcome);

  const Settings settings_;
  RecordingTargets recordings_;
  std::FILE* errors_;
  NativePort port_;
  RunHost host_;
  Machine machine_;
};
