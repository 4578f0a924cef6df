#include "host/native/rotdemo_run.h"

#include <exception>
#include <new>

#include "host/core/exit_codes.h"

RotdemoRun::RotdemoRun(const Settings& settings, Display& display, std::FILE* output,
                       std::FILE* errors)
    : host_(settings, display, machine_, output, errors), machine_(settings.machine, &host_) {
  host_.TypeStartKeys();
}

RunOutcome RotdemoRun::Run(const std::function<void()>& program) {
  RunOutcome outcome;
  try {
    outcome.exitCode = RunProgram(machine_, program);
    // A stop that came when no retrace or sleep could meet it (before the run, or at its very
    // end) is the run's end all the same.
    host_.StopOnSignal();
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
  return outcome;
}
