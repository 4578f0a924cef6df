#include "host/native/native_run.h"

#include <memory>
#include <string>
#include <utility>

#include "host/core/exit_codes.h"
#include "host/outputs/interrupt_signal.h"

NativeRun::NativeRun(const Settings& settings, Display& display, std::FILE* output,
                     std::FILE* errors)
    : settings_(settings),
      errors_(errors),
      port_(display, output, errors),
      host_(settings, port_),
      machine_(settings.machine, &host_) {}

// The recording is written however the run ended (ExitCodeAfterOutputs says the code).
void NativeRun::KeepRecording(RunOutcome& outcome) {
  const std::optional<std::string> failure = host_.FinishRecorders();
  outcome.exitCode = ExitCodeAfterOutputs(outcome.exitCode, !failure, RequestedStopSignal());
  if (!failure) return;
  outcome.stopMessage =
      outcome.stopMessage.empty() ? *failure : outcome.stopMessage + "; " + *failure;
}

RunOutcome NativeRun::Run(const std::function<void()>& program) {
  for (std::unique_ptr<Recorder>& recorder : RecordersFor(settings_, recordings_)) {
    host_.AddRecorder(std::move(recorder));
  }
  RunOutcome outcome = host_.Run(machine_, program);
  KeepRecording(outcome);
  // A stop that came when no retrace or sleep could meet it (before the run, at its very end,
  // or while the recording was finished) ends the run all the same.
  if (const int signal = RequestedStopSignal(); signal != 0) {
    const std::string stop = StopSignalDescription(signal);
    outcome.exitCode = ExitCodeOfSignal(signal);
    if (outcome.stopMessage.find(stop) == std::string::npos) {
      outcome.ending = RunEnding::kHostStop;
      outcome.stopMessage = outcome.stopMessage.empty() ? stop : stop + "; " + outcome.stopMessage;
    }
  }
  for (const std::string& warning : outcome.warnings) {
    std::fprintf(errors_, "rotdemo: warning: %s\n", warning.c_str());
  }
  return outcome;
}
