// What a front end gives the shared run (RunHost, host/core/run_host.h), which does everything
// else at each retrace (the scripted keys, the keys' road into the keyboard BIOS and the count
// of the lost ones, the one reading of the screen, the readout, the idle stop, the recorders,
// the program's standard output). A front end shows, hands over and words; it never types into
// the BIOS nor reads the machine itself.
//
// At each retrace the run calls, in this order: StopAsked, ShowScreen, TakeRequests,
// ShowReadout (when its text changed), then RetraceEnds; while the machine sleeps, WhileSleeping.
// A call may throw an exception of the front end's own to abandon the run (the page's restart);
// a stop with an exit code is a HostStop handed back instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_names.h"
#include "host/core/screen_tracker.h"
#include "platform/pc/machine.h"

// What a person asked since the last retrace: the keys typed, in order, then a stop (the
// window closed, Ctrl+C in it, the display lost), if any.
struct PortRequests {
  std::vector<KeyStroke> keys;
  std::optional<HostStop> stop;
};

class FrontEndPort {
 public:
  virtual ~FrontEndPort() = default;

  // At the start of every retrace, before anything of it is kept: a stop asked for meanwhile (a
  // stop signal), which ends the run there.
  virtual std::optional<HostStop> StopAsked() { return std::nullopt; }
  // At every retrace, after its scripted keys: the screen and what changed since the retrace
  // before (screen.Change()); a front end draws when screen.Change().picture, or when it must.
  virtual void ShowScreen(const ScreenTracker& screen) = 0;
  // After ShowScreen: what a person asked since the last call.
  virtual PortRequests TakeRequests() { return {}; }
  // The readout (the model, the phase, its rate): at the start, and whenever its text changes.
  virtual void ShowReadout(const std::string& text) { (void)text; }
  // The last call of a retrace that did not end the run (the page holds and yields there).
  virtual void RetraceEnds(uint64_t retrace) { (void)retrace; }
  // While the machine sleeps in real timing, at least every 20 ms: a stop asked for, if any.
  virtual std::optional<HostStop> WhileSleeping() { return std::nullopt; }

  // Whether a run with no scripted key left stops (exit code 124) kIdleRetraceLimit retraces
  // after its last key, scripted or typed: true where nothing else can come (no person types),
  // or where time runs as fast as the host allows.
  virtual bool IdleStops() const = 0;
  // Why the idle stop came, in the front end's words (said after "stopped at retrace N: ").
  virtual std::string IdleStopReason() const = 0;

  // The program's standard output as host text (UTF-8, the host's line ends). False when it
  // could not be written.
  virtual bool WriteStandardOutput(std::string_view text) = 0;
};
