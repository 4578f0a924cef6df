// The host's own exit codes; the program's codes pass through unchanged. And what every code
// means, the program's and the host's, as the manual page gives them.
#pragma once

#include <string_view>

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

// What an exit code says, in a few words to follow "exit code N: "; empty for a code that
// neither the program nor the host gives.
std::string_view ExitCodeMeaning(int exitCode);
