#include "host/native/native_run.h"

#include <memory>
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

// The recording is written however the run ended; one that cannot be written fails a run that
// had not failed otherwise.
void NativeRun::KeepRecording(RunOutcome& outcome) {
  const std::optional<std::string> failure = host_.FinishRecorders();
  if (!failure) return;
  if (outcome.exitCode == 0) outcome.exitCode = kExitCannotWrite;
  outcome.stopMessage =
      outcome.stopMessage.empty() ? *failure : outcome.stopMessage + "; " + *failure;
}

RunOutcome NativeRun::Run(const std::function<void()>& program) {
  for (std::unique_ptr<Recorder>& recorder : RecordersFor(settings_, recordings_)) {
    host_.AddRecorder(std::move(recorder));
  }
  RunOutcome outcome = host_.Run(machine_, program);
  // A stop that came when no retrace or sleep could meet it (before the run, or at its very
  // end) ends the run all the same.
  if (const int signal = RequestedStopSignal();
      signal != 0 && outcome.ending == RunEnding::kProgramExit) {
    outcome.ending = RunEnding::kHostStop;
    outcome.exitCode = ExitCodeOfSignal(signal);
    outcome.stopMessage = StopSignalDescription(signal);
  }
  KeepRecording(outcome);
  for (const std::string& warning : outcome.warnings) {
    std::fprintf(errors_, "rotdemo: warning: %s\n", warning.c_str());
  }
  return outcome;
}
