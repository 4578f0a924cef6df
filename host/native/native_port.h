// The native program's side of the shared run (host/core/run_host.h): its display (the window,
// or none), the stop signals (Ctrl+C, SIGTERM...), the program's standard output on a stream,
// and the native wording.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/display.h"
#include "host/core/front_end_port.h"

class NativePort : public FrontEndPort {
 public:
  // output receives the program's standard output, errors the host's warnings.
  NativePort(Display& display, std::FILE* output, std::FILE* errors);

  // A stop signal, at a retrace or in a sleep, before the display's own stops.
  std::optional<HostStop> StopAsked() override;
  void ShowScreen(const ScreenTracker& screen) override { display_.ShowScreen(screen); }
  PortRequests TakeRequests() override { return display_.TakeRequests(); }
  void ShowReadout(const std::string& text) override { display_.ShowReadout(text); }
  std::optional<HostStop> WhileSleeping() override;
  // Headless, where nobody can type.
  bool IdleStops() const override { return !display_.TakesKeys(); }
  std::string IdleStopReason() const override;
  // Said once on the error stream when the output cannot be written.
  bool WriteStandardOutput(std::string_view text) override;

 private:
  Display& display_;
  std::FILE* output_;
  std::FILE* errors_;
  bool outputFailureSaid_ = false;
};
