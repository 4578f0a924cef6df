// The PCX loader: a 256-colour, run-length encoded PCX picture into the caller's area, and its
// palette into the VGA DAC.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/text.h"

// target: an area of targetWidth x targetHeight bytes, row-major, which receives row r of the
// picture at byte r x targetWidth, so a smaller picture sits in its top-left corner and the
// bytes right of and below it keep what they held (a picture wider or taller than the target is
// refused with the size message); name: a DOS file name, the extension "pcx" added when it has
// none. Returns with the picture and its palette loaded, or ends the program.
void LoadPcx(FarPtr target, uint16_t targetWidth, uint16_t targetHeight, const Text& name);
