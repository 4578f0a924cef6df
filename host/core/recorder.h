// A recording of the run's screens (ROTDEMO_RECORD): given the screen of every retrace by the
// shared run (host/core/run_host.h), finished when the run ends, however it ends. The kinds
// (PNG captures, the GIF animation) are in host/outputs/recorders.h.
#pragma once

#include <optional>
#include <string>

#include "host/core/screen_tracker.h"

class Recorder {
 public:
  virtual ~Recorder() = default;
  // The screen of every retrace, in order, right after it was read. May throw HostStop (a
  // capture that cannot be written ends the run).
  virtual void Record(const ScreenTracker& screen) = 0;
  // At the end of the run: nothing, or why the recording could not be written.
  virtual std::optional<std::string> Finish() { return std::nullopt; }
};
