// Every exit code of rotdemo, each once: the program's own, which pass through unchanged, and
// the host's. docs/machine-settings.md lists them.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The program's own.
constexpr int kExitNormal = 0;
constexpr int kExitProgramReport = 1;  // a fatal report of the program
constexpr int kExitLowMemory = 8;      // too little free memory at start

// The host's own.
constexpr int kExitBadSetting = 64;
constexpr int kExitNoDisplay = 69;
constexpr int kExitInternalFault = 70;  // the emulated PC met a fault it cannot go on from
constexpr int kExitOutOfMemory = 71;    // the host could not get the memory to go on
constexpr int kExitCannotWrite = 74;
constexpr int kExitDisplayLost = 75;  // the window's X server or the window itself went away
constexpr int kExitIdleStop = 124;
constexpr int kExitInterrupted = 130;  // Ctrl+C, or the window closed

// A run ended by a stop signal exits as a shell reports a process the signal ended.
constexpr int ExitCodeOfSignal(int signal) { return 128 + signal; }

// The one rule for the outputs written at a run's end (the recording, the dump): a stop signal
// that came at any moment, while they were written too, gives its own code; else an output that
// could not be written gives kExitCannotWrite instead of the run's code; else the run's code
// stands. stopSignal: the signal of the stop request, 0 when none came.
constexpr int ExitCodeAfterOutputs(int runCode, bool outputsWritten, int stopSignal) {
  if (stopSignal != 0) return ExitCodeOfSignal(stopSignal);
  return outputsWritten ? runCode : kExitCannotWrite;
}

struct ExitCodeRow {
  int code = 0;
  std::string_view meaning;
};

// The exit codes with a meaning of their own, by code.
std::span<const ExitCodeRow> ExitCodeRows();

// What an exit code means, in a few words, for a line beside it: the table's meaning, or what
// its range means (a DOS error of the picture's opening, a runtime error, a signal).
std::string ExitCodeMeaning(int code);
