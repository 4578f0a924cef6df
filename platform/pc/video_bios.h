// INT 10h, the video BIOS.
//
//   AH=00h        set mode AL (03h 80 x 25 text, 13h 320 x 200 x 256); bit 7 of AL keeps the
//                 screen memory, otherwise it is cleared; cursor of page 0 to (0, 0); the mode
//                 into the BIOS data area; for 13h the VGA's default 256-colour palette, for 03h
//                 the 64 EGA colours in DAC registers 0 to 63 (the rest left as they were)
//   AX=1130h      font information (rom_font.h)
//   AH=4Fh        VESA BIOS extension (vbe_bios.h)
//   other         registers left as they were
#pragma once

#include <cstdint>

#include "platform/pc/vbe_bios.h"
#include "platform/pc/vga.h"

class Memory;
struct Registers;

class VideoBios {
 public:
  // The BIOS of a VGA, with the VESA BIOS extension that vbe describes.
  VideoBios(Memory& memory, Vga& vga, const VbeConfig& vbe);

  void Interrupt(Registers& regs);

  // The mode the display shows: a BIOS mode number (03h, 13h) or a VESA mode number.
  uint16_t CurrentMode() const { return currentMode_; }
  // The state at power-on for a start mode (what ROTDEMO_START_MODE gives).
  void StartInMode(uint16_t mode);

 private:
  void SetMode(uint8_t mode, bool keepMemory);

  Memory& memory_;
  Vga& vga_;
  const VbeConfig& vbe_;
  uint16_t currentMode_ = 0x03;
};

// The VGA's default palette after a mode 13h set: 16 EGA colours, 16 greys, then 216 hue,
// saturation and intensity steps, then 8 black.
DacColour DefaultVgaPaletteEntry(uint8_t index);
