// The host's own exit codes; the program's codes pass through unchanged.
#pragma once

constexpr int kExitBadSetting = 64;
constexpr int kExitNoDisplay = 69;
constexpr int kExitInternalFault = 70;  // the emulated PC met a fault it cannot go on from
constexpr int kExitCannotWrite = 74;
constexpr int kExitIdleStop = 124;
constexpr int kExitInterrupted = 130;
