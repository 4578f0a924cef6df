// The video BIOS's 8 x 8 character shapes for all 256 codes of code page 437, 8 bytes a glyph,
// top row first, bit 7 the leftmost pixel, codes 128 to 255 in the 1,024 bytes that follow those
// of 0 to 127. The glyphs are this project's own (see tools/ and docs/).
#pragma once

#include <array>
#include <cstdint>

#include "platform/far_pointer.h"

class Memory;
struct Registers;

// Where the video ROM keeps the font.
constexpr FarPtr kRomFontAddress{0xC000, 0x3000};

// The 2,048 bytes of glyph data.
const std::array<uint8_t, 2048>& RomFontGlyphs();

// Copies the glyphs into the video ROM at kRomFontAddress (at power-on).
void InstallRomFont(Memory& memory);

// INT 10h AX=1130h, font information. BH=03h: ES:BP = the 8 x 8 font, CX = 8 bytes per
// character, DL = the last text row (24). BH=00h and 04h point at the glyphs of codes 80h to
// FFh, as a VGA BIOS gives its upper half; every other BH value gives the same 8 x 8 font.
void FontInformation(Registers& regs);
