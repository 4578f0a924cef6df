// The Vesa2 unit: start-up checks of the VESA BIOS extension, the mode search, mode
// information and the window and page layout, the VBE status texts and the unit's report.
#pragma once

#include <cstdint>

#include "platform/text.h"

// Start-up: the VESA checks; ends the program with the VESA report on failure.
void InitVesa2();
