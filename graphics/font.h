// The font unit: where the video BIOS keeps its 8 x 8 character shapes.
#pragma once

#include "platform/far_pointer.h"

// The glyph of code k is the 8 bytes from RomFont + 8k on, top row first, bit 7 leftmost.
extern FarPtr RomFont;

// Start-up: asks the video BIOS for the 8 x 8 font (INT 10h AX=1130h BH=03h).
void InitFont();
