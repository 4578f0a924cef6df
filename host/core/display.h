// What shows the emulated PC's screen to a person (or to nobody, headless).
#pragma once

#include <string>

#include "host/core/screen_state.h"

class KeyboardBios;

class Display {
 public:
  virtual ~Display() = default;
  // At the start of every retrace, after that retrace's capture and scripted keys. May show the
  // screen, type a person's keys into the keyboard BIOS, or end the run by throwing HostStop.
  virtual void RetraceBegins(const ScreenState& screen, KeyboardBios& keyboard) = 0;
  // The readout of the run (the model, the phase, its frame rate) whenever its text changes.
  virtual void ShowReadout(const std::string& /*text*/) {}
  // While the machine sleeps, at least every 20 ms: may end the run by throwing HostStop.
  virtual void WhileSleeping() {}
  // Whether a person can type keys; when not, a run without scripted keys left cannot go on.
  virtual bool TakesKeys() const = 0;
};

// No window and no SDL: the run is seen only through its captures, dump and outputs.
class HeadlessDisplay : public Display {
 public:
  void RetraceBegins(const ScreenState&, KeyboardBios&) override {}
  bool TakesKeys() const override { return false; }
};
