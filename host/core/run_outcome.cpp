#include "host/core/run_outcome.h"

#include <exception>
#include <new>

#include "host/core/exit_codes.h"
#include "platform/pc/machine.h"

namespace {

void SayLostKeys(const KeyScript& keys, RunOutcome& outcome) {
  const uint64_t lost = keys.LostKeys();
  if (lost == 0) return;
  outcome.warnings.push_back(std::to_string(lost) + " scripted key" + (lost == 1 ? "" : "s") +
                             " found the keyboard buffer full and " + (lost == 1 ? "was" : "were") +
                             " lost, the first at retrace " +
                             std::to_string(keys.FirstLostRetrace()));
}

}  // namespace

RunOutcome RunToOutcome(Machine& machine, KeyScript& keys, const std::function<void()>& program) {
  RunOutcome outcome;
  try {
    keys.TypeDue(machine.keyboardBios(), 0);
    outcome.exitCode = RunProgram(machine, program);
  } catch (const HostStop& stop) {
    outcome = {RunEnding::kHostStop, stop.exitCode, stop.message, {}};
  } catch (const std::bad_alloc&) {
    outcome = {RunEnding::kOutOfMemory, kExitOutOfMemory, kOutOfMemoryMessage, {}};
  } catch (const std::exception& fault) {
    outcome = {RunEnding::kMachineFault,
               kExitInternalFault,
               std::string("the emulated PC stopped: ") + fault.what(),
               {}};
  }
  SayLostKeys(keys, outcome);
  return outcome;
}
