// The palette unit: the VGA DAC's 256 colour registers.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"

// Loads count registers from first on with red, green, blue triples (6-bit values) from data.
void SetPalette(FarPtr data, uint16_t first, uint16_t count);
// The register whose red + green + blue is largest (ties to the register visited later).
uint8_t BrightestColour();
