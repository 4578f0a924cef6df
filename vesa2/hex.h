// Hexadecimal texts of bytes and words, as "0A5h": no leading zeros, a "0" before a letter.
#pragma once

#include <cstdint>

#include "platform/text.h"

// 2 to 4 characters: 00h gives "0h", 0Ch gives "0Ch", A5h gives "0A5h".
Text HexByte(uint8_t value);
// 2 to 6 characters: 0000h gives "0h", 0100h gives "100h", C000h gives "0C000h".
Text HexWord(uint16_t value);
