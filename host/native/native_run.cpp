#include "host/native/native_run.h"

#include "host/core/exit_codes.h"
#include "host/outputs/interrupt_signal.h"

NativeRun::NativeRun(const Settings& settings, Display& display, std::FILE* output,
                     std::FILE* errors)
    : errors_(errors),
      host_(settings, display, output, errors),
      machine_(settings.machine, &host_) {}

// The recording is written however the run ended; one that cannot be written fails a run that
// had not failed otherwise.
void NativeRun::KeepRecording(RunOutcome& outcome) {
  const std::optional<std::string> failure = host_.FinishRecording();
  if (!failure) return;
  if (outcome.exitCode == 0) outcome.exitCode = kExitCannotWrite;
  outcome.stopMessage =
      outcome.stopMessage.empty() ? *failure : outcome.stopMessage + "; " + *failure;
}

RunOutcome NativeRun::Run(const std::function<void()>& program) {
  RunOutcome outcome = RunToOutcome(machine_, host_.keys(), program);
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
