// The demonstration's main sequence.
#pragma once

// The whole program: every unit's start-up, then the main sequence. Ends with Halt.
void RotdemoProgram();
