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

struct ExitCodeRow {
  int code = 0;
  std::string_view meaning;
};

// The exit codes with a meaning of their own, by code.
std::span<const ExitCodeRow> ExitCodeRows();

// What an exit code means, in a few words, for a line beside it: the table's meaning, or what
// its range means (a DOS error of the picture's opening, a runtime error, a signal).
std::string ExitCodeMeaning(int code);
