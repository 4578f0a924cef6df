// How a run ended, the one place that turns it into an exit code and the host's lines, for
// every front end: the program's exit (a normal end, a report, a runtime stop), a stop of the
// host (a signal, the window closed, the display lost, a failed capture, nothing left to wait
// for), the host out of memory, and a fault of the emulated PC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_script.h"

class Machine;

// Said when the host runs out of memory, in a run or outside one (before the machine exists,
// or while its dump is made); a constant, so that saying it takes no memory.
constexpr const char* kOutOfMemoryMessage =
    "out of memory: the host could not get the memory it needs";

enum class RunEnding {
  kProgramExit,   // the program's own exit code
  kHostStop,      // a HostStop's code and message
  kOutOfMemory,   // kExitOutOfMemory
  kMachineFault,  // kExitInternalFault: the program reached outside the PC's address space
};

struct RunOutcome {
  RunEnding ending = RunEnding::kProgramExit;
  int exitCode = 0;
  // Why the host or a fault ended the run, said after what the program left on the screen;
  // empty when the program ended it (or when a front end abandons it).
  std::string stopMessage;
  // Warnings about the run, said as soon as it has ended (scripted keys lost), one line each.
  std::vector<std::string> warnings;
};

// The warning for the keys of one source ("scripted", "typed") that found the keyboard buffer
// full: how many, and the retrace of the first.
std::string LostKeysWarning(std::string_view source, uint64_t lost, uint64_t firstRetrace);

// Types the keys scripted for retrace 0, runs program on machine (installed as current) to its
// end, and gathers how it ended. Exceptions that are none of the endings above pass through
// (a front end's own way of abandoning a run).
RunOutcome RunToOutcome(Machine& machine, KeyScript& keys, const std::function<void()>& program);
