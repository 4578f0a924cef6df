#include "host/native/native_run.h"

NativeRun::NativeRun(const Settings& settings, Display& display, std::FILE* output,
                     std::FILE* errors)
    : errors_(errors),
      host_(settings, display, output, errors),
      machine_(settings.machine, &host_) {}

RunOutcome NativeRun::Run(const std::function<void()>& program) {
  const RunOutcome outcome = RunToOutcome(machine_, host_.keys(), program);
  for (const std::string& warning : outcome.warnings) {
    std::fprintf(errors_, "rotdemo: warning: %s\n", warning.c_str());
  }
  return outcome;
}
