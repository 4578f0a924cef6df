/*
 * Hands out one shared table of 2048 zero bytes; the other two calls leave machine and registers
 * untouched.
 */
#include "platform/rom_font.h"

#include "platform/machine.h"
#include "platform/registers.h"

const std::array<uint8_t, 2048>& RomFontGlyphs() {
  static const std::array<uint8_t, 2048> glyphs{};
  return glyphs;
}
void InstallRomFont(Machine& machine) { (void)machine; }
void FontInformation(Machine& machine, Registers& regs) {
  (void)machine;
  (void)regs;
}
