// The demonstration's main sequence.
#pragma once

#include <cstdint>

// The brightest colour of the picture's palette, in which the captions are drawn.
extern uint8_t CaptionColour;

// The whole program: every unit's start-up, then the main sequence. Ends with Halt.
void RotdemoProgram();
