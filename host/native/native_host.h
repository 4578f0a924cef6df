// The host side of a run: the program's standard output, the key script, the captures, the
// stop of a headless run that can only wait, Ctrl+C, the display and its readout, the recording.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/display.h"
#include "host/core/key_script.h"
#include "host/core/phase_readout.h"
#include "host/core/settings.h"
#include "host/outputs/gif_recording.h"
#include "platform/pc/machine.h"

// The capture file of a retrace: folder/NNNNNN.png.
std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace);

class NativeHost : public MachineHost {
 public:
  // output receives the program's standard output, errors the host's warnings.
  NativeHost(const Settings& settings, Display& display, std::FILE* output, std::FILE* errors);

  KeyScript& keys() { return keys_; }

  // Capture, scripted keys, display and readout, then the stops (Ctrl+C, nothing left to wait for).
  void RetraceBegins(Machine& machine, uint64_t retrace) override;
  // A stop signal or the display's own stops end a sleep.
  void WhileSleeping() override;
  bool WriteStandardOutput(std::string_view dosBytes) override;
  // Writes the recording of the run (ROTDEMO_RECORD=FILE.gif), if one is kept: nothing, or why
  // it could not be written.
  std::optional<std::string> FinishRecording();
  // Where the recording goes, once prepared (PrepareRecordingFile); by default the file named.
  void RecordTo(const OutputTarget& target) { recordingTarget_ = target; }

 private:
  void StopOnSignal();
  void Capture(const ScreenState& screen);
  void StopWhenNothingCanCome(uint64_t retrace);

  KeyScript keys_;
  PhaseReadout readout_;
  bool outputFailureSaid_ = false;
  std::optional<std::filesystem::path> recordFolder_;
  std::optional<OutputTarget> recordingTarget_;
  GifRecording recording_;
  Display& display_;
  std::FILE* output_;
  std::FILE* errors_;
};
