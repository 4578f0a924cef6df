#include "host/native/rotdemo_run.h"

RotdemoRun::RotdemoRun(const Settings& settings, Display& display, std::FILE* output,
                       std::FILE* errors)
    : errors_(errors),
      host_(settings, display, machine_, output, errors),
      machine_(settings.machine, &host_) {}

RunOutcome RotdemoRun::Run(const std::function<void()>& program) {
  const RunOutcome outcome = RunToOutcome(machine_, host_.keys(), program);
  for (const std::string& warning : outcome.warnings) {
    std::fprintf(errors_, "rotdemo: warning: %s\n", warning.c_str());
  }
  return outcome;
}
