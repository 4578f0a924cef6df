/*
 * Runs the program once and folds each way it can end into one RunOutcome, with scripted keys lost
 * to a full buffer added as a warning whichever of these endings was reached.
 */
#include "host/core/run_outcome.h"

#include <exception>
#include <new>

#include "host/core/exit_codes.h"
#include "platform/pc/machine.h"

std::string LostKeysWarning(std::string_view source, uint64_t lost, uint64_t firstRetrace) {
  return std::to_string(lost) + " " + std::string(source) + " key" + (lost == 1 ? "" : "s") +
         " found the keyboard buffer full and " + (lost == 1 ? "was" : "were") +
         " lost, the first at retrace " + std::to_string(firstRetrace);
}

RunOutcome RunToOutcome(Machine& machine, KeyScript& keys, const std::function<void()>& program) {
  RunOutcome outcome;
  try {
    // Inside the try, so that an exception thrown while these keys are typed also becomes an
    // outcome.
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
  // Comes after the handlers because each of them assigns a whole new outcome with an empty
  // warning list.
  if (keys.LostKeys() > 0) {
    outcome.warnings.push_back(
        LostKeysWarning("scripted", keys.LostKeys(), keys.FirstLostRetrace()));
  }
  return outcome;
}
