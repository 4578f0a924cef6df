// The keyboard unit: the BIOS keyboard buffer as the program reads it.
#pragma once

#include <cstdint>

// True when a keystroke waits in the BIOS keyboard buffer (INT 16h AH=01h); it stays queued.
bool KeyWaiting();

// Waits for and removes one keystroke (INT 16h AH=00h): its character code, or, when that is 0,
// its scan code with bit 7 set.
uint8_t ReadKey();
