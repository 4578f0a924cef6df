// The PCX loader: a 256-colour, run-length encoded PCX picture into the caller's area, and its
// palette into the VGA DAC.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/text.h"

// target: an area of targetSize bytes, which receives the picture's rows one after another from
// its first byte (a picture that does not fit is refused with the size message); name: a DOS
// file name, the extension "pcx" added when it has none. Returns with the picture and its
// palette loaded, or ends the program.
void LoadPcx(FarPtr target, uint32_t targetSize, const Text& name);
