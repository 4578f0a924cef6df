// The host side of a run: the program's standard output, the key script, the captures, the
// stop of a headless run that can only wait, Ctrl+C, and the display.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_script.h"
#include "host/core/settings.h"
#include "host/native/display.h"
#include "platform/pc/machine.h"

// The capture file of a retrace: folder/NNNNNN.png.
std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace);

class RotdemoHost : public MachineHost {
 public:
  // The host of machine, which may be built after it: the host reaches the machine only from
  // TypeStartKeys on. output receives the program's standard output, errors the host's warnings.
  RotdemoHost(const Settings& settings, Display& display, Machine& machine, std::FILE* output,
              std::FILE* errors);

  // Types the keys scripted for retrace 0.
  void TypeStartKeys();

  // Capture, scripted keys, display, then the stops (Ctrl+C, nothing left to wait for).
  void RetraceBegins(uint64_t retrace) override;
  // A stop signal or the display's own stops end a sleep.
  void WhileSleeping() override;
  bool WriteStandardOutput(std::string_view dosBytes) override;
  // Says, in one line, how many scripted keys found the keyboard buffer full, if any did.
  void ReportLostKeys();
  // Ends the run (HostStop) when a stop signal has come.
  void StopOnSignal();

 private:
  void Capture(const ScreenState& screen);
  void TypeScriptedKeys(uint64_t retrace);
  void StopWhenNothingCanCome(uint64_t retrace);

  KeyScript keys_;
  uint64_t lostKeys_ = 0;
  uint64_t firstLostKeyRetrace_ = 0;
  bool outputFailureSaid_ = false;
  std::optional<std::filesystem::path> recordFolder_;
  Display& display_;
  std::FILE* output_;
  std::FILE* errors_;
  Machine& machine_;
};
