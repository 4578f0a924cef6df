// The demonstration's main sequence.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The brightest colour of the picture's palette, in which the captions are drawn.
extern uint8_t CaptionColour;

// The captions of the three phases, in order, as UTF-8 (drawn in code page 437).
constexpr std::array<std::string_view, 3> kPhaseCaptions = {"sans table précalculée", "AVEC table",
                                                            "table + optimisation"};

// The whole program: every unit's start-up, then the main sequence. Ends with Halt.
void RotdemoProgram();
