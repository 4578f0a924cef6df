// What shows the native program's run to a person (or to nobody, headless): the screen side of
// its FrontEndPort (host/core/front_end_port.h), which the native program's port completes with
// the stop signals, the standard output and its wording. A display never types into the
// keyboard BIOS nor ends the run itself: it hands the keys and the stops over.
#pragma once

#include <optional>
#include <string>

#include "host/core/front_end_port.h"
#include "host/core/screen_tracker.h"
#include "platform/pc/machine.h"

class Display {
 public:
  virtual ~Display() = default;
  // At every retrace, after its capture and scripted keys (FrontEndPort::ShowScreen).
  virtual void ShowScreen(const ScreenTracker& screen) = 0;
  // After ShowScreen: the keys a person typed and a stop they asked for (the window closed).
  virtual PortRequests TakeRequests() { return {}; }
  // The readout of the run (the model, the phase, its frame rate) whenever its text changes.
  virtual void ShowReadout(const std::string& /*text*/) {}
  // While the machine sleeps, at least every 20 ms: a stop asked for, if any.
  virtual std::optional<HostStop> WhileSleeping() { return std::nullopt; }
  // Whether a person can type keys; when not, a run without scripted keys left cannot go on.
  virtual bool TakesKeys() const = 0;
  // The run is over: gives the display's device back (the terminal), before the output held
  // during the run is written.
  virtual void Close() {}
};

// No window and no SDL: the run is seen only through its captures, dump and outputs.
class HeadlessDisplay : public Display {
 public:
  void ShowScreen(const ScreenTracker&) override {}
  bool TakesKeys() const override { return false; }
};
