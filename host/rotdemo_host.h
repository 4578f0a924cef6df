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

#include "host/display.h"
#include "host/key_script.h"
#include "host/settings.h"
#include "platform/pc/machine.h"

// Creates the capture folder when missing. False, with the reason in error, when it cannot be
// created or is not a folder.
bool PrepareRecordFolder(const std::filesystem::path& folder, std::string& error);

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
  bool WriteStandardOutput(std::string_view dosBytes) override;

 private:
  void Capture(const ScreenState& screen);
  void TypeScriptedKeys(uint64_t retrace);
  void StopWhenNothingCanCome(uint64_t retrace);

  KeyScript keys_;
  std::optional<std::filesystem::path> recordFolder_;
  Display& display_;
  std::FILE* output_;
  std::FILE* errors_;
  Machine& machine_;
};
