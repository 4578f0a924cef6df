// Hexadecimal texts of bytes and words, as "0A5h": no leading zeros, a "0" before a letter.
#pragma once

#include <cstdint>

#include "platform/text.h"

Text HexByte(uint8_t value);
Text HexWord(uint16_t value);
