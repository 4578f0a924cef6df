/*
 * Carries out the host's work at the retraces and during the sleeps of the emulated PC. A retrace
 * takes one snapshot of the screen and hands it to the captures, the display and the readout,
 * while scripted keys go to the keyboard BIOS. A run is ended from here by throwing HostStop with
 * an exit code and a message.
 */
#include "host/native/native_host.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "demo/demo.h"
#include "host/core/exit_codes.h"
#include "host/core/screen_picture.h"
#include "host/outputs/interrupt_signal.h"
#include "host/outputs/png_writer.h"
#include "platform/pc.h"
#include "platform/text.h"

std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace) {
  // Room for the longest name: the 20 digits of a 64-bit retrace, ".png" and the terminator make
  // 25. Retrace 42 gives 000042.png.
  char name[32];
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", retrace);
  return folder / name;
}

NativeHost::NativeHost(const Settings& settings, Display& display, std::FILE* output,
                       std::FILE* errors)
    : keys_(settings.keys),
      readout_(ModelReadoutName(settings.machine.cpu), kPhaseCaptions),
      recordFolder_(settings.recordFolder),
      recordingTarget_(settings.recordAnimation
                           ? std::optional<OutputTarget>(OutputTarget{*settings.recordAnimation})
                           : std::nullopt),
      display_(display),
      output_(output),
      errors_(errors) {
  display_.ShowReadout(readout_.Text());
}

void NativeHost::RetraceBegins(Machine& machine, uint64_t retrace) {
  StopOnSignal();
  const ScreenState screen = ScreenStateOf(machine);
  // The capture comes before the due keys are typed, so a failed write ends the run with those
  // keys untyped.
  Capture(screen);
  keys_.TypeDue(machine.keyboardBios(), retrace);
  display_.RetraceBegins(screen, machine.keyboardBios());
  if (readout_.Observe(screen)) display_.ShowReadout(readout_.Text());
  StopWhenNothingCanCome(retrace);
}

void NativeHost::WhileSleeping() {
  StopOnSignal();
  display_.WhileSleeping();
}

void NativeHost::StopOnSignal() {
  if (const int signal = RequestedStopSignal(); signal != 0) {
    throw HostStop{ExitCodeOfSignal(signal), StopSignalDescription(signal)};
  }
}

bool NativeHost::WriteStandardOutput(std::string_view dosBytes) {
  const std::string text = HostTextFromDos(dosBytes);
  const bool written = std::fwrite(text.data(), 1, text.size(), output_) == text.size();
  // The flush runs even after a short write, and also catches a failure that shows only when
  // buffered bytes leave.
  if (std::fflush(output_) == 0 && written) return true;
  if (!outputFailureSaid_) {
    std::fprintf(errors_, "rotdemo: cannot write the program's standard output: %s\n",
                 std::strerror(errno));
    outputFailureSaid_ = true;
  }
  return false;
}

void NativeHost::Capture(const ScreenState& screen) {
  if (recordingTarget_) recording_.Add(screen);
  // The recording takes text screens too; PNG files are made from graphics screens only.
  if (!recordFolder_ || screen.mode != kGraphicsMode) return;
  std::string error;
  if (!WriteIndexedPng(CaptureFile(*recordFolder_, screen.retrace), kGraphicsWidth, kGraphicsHeight,
                       screen.graphics.data(), screen.palette, error)) {
    throw HostStop{kExitCannotWrite, error};
  }
}

std::optional<std::string> NativeHost::FinishRecording() {
  std::string error;
  // No recording and a written one both give nothing; only a failed write gives text.
  if (!recordingTarget_ || recording_.Write(*recordingTarget_, error)) return std::nullopt;
  return error;
}

void NativeHost::StopWhenNothingCanCome(uint64_t retrace) {
  if (display_.TakesKeys() || !keys_.Finished()) return;
  // The wait is counted from the script's last retrace: if that is 100, the stop comes at 100 +
  // kIdleRetraceLimit at the earliest.
  if (retrace < keys_.LastRetrace() + kIdleRetraceLimit) return;
  throw HostStop{kExitIdleStop,
                 "stopped at retrace " + std::to_string(retrace) +
                     ": no scripted key is left to type and a headless run has no other "
                     "(give more keys with ROTDEMO_KEYS)"};
}
