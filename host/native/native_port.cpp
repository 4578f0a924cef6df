/*
 * Answers the shared run's questions for the native program. Stops are returned as values, not
 * thrown, and an empty optional lets the run go on. The program's output goes to the stream given
 * at construction, with failures reported on the other one.
 */
#include "host/native/native_port.h"

#include <cerrno>
#include <cstring>

#include "host/core/exit_codes.h"
#include "host/outputs/interrupt_signal.h"
#include "platform/pc/machine.h"

NativePort::NativePort(Display& display, std::FILE* output, std::FILE* errors)
    : display_(display), output_(output), errors_(errors) {}

std::optional<HostStop> NativePort::StopAsked() {
  const int signal = RequestedStopSignal();
  if (signal == 0) return std::nullopt;
  return HostStop{ExitCodeOfSignal(signal), StopSignalDescription(signal)};
}

std::optional<HostStop> NativePort::WhileSleeping() {
  // A pending signal wins, and the display is then not asked at all.
  if (std::optional<HostStop> stop = StopAsked()) return stop;
  return display_.WhileSleeping();
}

std::string NativePort::IdleStopReason() const {
  return "no scripted key is left to type and a headless run has no other (give more keys with "
         "ROTDEMO_KEYS)";
}

bool NativePort::WriteStandardOutput(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), output_) == text.size();
  if (std::fflush(output_) == 0 && written) return true;
  // Every failed write returns false, but only the first one prints the message.
  if (!outputFailureSaid_) {
    std::fprintf(errors_, "rotdemo: cannot write the program's standard output: %s\n",
                 std::strerror(errno));
    outputFailureSaid_ = true;
  }
  return false;
}
