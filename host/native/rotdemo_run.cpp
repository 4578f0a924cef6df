#include "host/native/rotdemo_run.h"

#include <exception>
#include <new>

#include "host/core/exit_codes.h"

RotdemoRun::RotdemoRun(const Settings& settings, Display& display, std::FILE* output,
                       std::FILE* errors)
    : host_(settings, display, machine_, output, errors), machine_(settings.machine, &host_) {
  host_.TypeStartKeys();
}

// The recording is written however the run ended; one that cannot be written fails a run that
// had not failed otherwise.
void RotdemoRun::KeepRecording(RunOutcome& outcome) {
  const std::optional<std::string> failure = host_.FinishRecording();
  if (!failure) return;
  if (outcome.exitCode == 0) outcome.exitCode = kExitCannotWrite;
  outcome.stopMessage =
      outcome.stopMessage.empty() ? *failure : outcome.stopMessage + "; " + *failure;
}

RunOutcome RotdemoRun::Run(const std::function<void()>& program) {
  RunOutcome outcome;
  try {
    outcome.exitCode = RunProgram(machine_, program);
  } catch (const HostStop& stop) {
    outcome.exitCode = stop.exitCode;
    outcome.hostStopped = true;
    outcome.stopMessage = stop.message;
  } catch (const std::bad_alloc&) {
    outcome.exitCode = kExitOutOfMemory;
    outcome.stopMessage = kOutOfMemoryMessage;
  } catch (const std::exception& fault) {
    outcome.exitCode = kExitInternalFault;
    outcome.stopMessage = std::string("the emulated PC stopped: ") + fault.what();
  }
  host_.ReportLostKeys();
  KeepRecording(outcome);
  return outcome;
}
