// The PC's map, as the program's units and the emulated PC both know it: the BIOS data area,
// the screens and their modes, and the VGA ports. Constants only; the calls are in pc.h.
//
//   0040h:0000  BIOS data area (video mode 49h, cursor of page 0 at 50h/51h, keyboard ring 1Ah-3Dh)
//   A000h:0000  mode 13h screen, 320 x 200 bytes
//   B800h:0000  80 x 25 colour text screen, character and attribute per cell
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBdaVideoMode = 0x0049;      // byte: current BIOS video mode
constexpr uint16_t kBdaCursorColumn = 0x0050;   // byte: cursor column of page 0
constexpr uint16_t kBdaCursorRow = 0x0051;      // byte: cursor row of page 0
constexpr uint16_t kBdaKeyboardHead = 0x001A;   // word: offset of the oldest keystroke
constexpr uint16_t kBdaKeyboardTail = 0x001C;   // word: offset where the next keystroke goes
constexpr uint16_t kBdaKeyboardStart = 0x001E;  // the 16-word keyboard ring, 1Eh to 3Dh
constexpr uint16_t kBdaKeyboardEnd = 0x003E;

// The linear address of a byte of the BIOS data area.
constexpr uint32_t BiosDataLinear(uint16_t offset) {
  return FarPtr{kBiosDataSegment, offset}.Linear();
}

// The BIOS video modes the program uses.
constexpr uint8_t kTextMode = 0x03;      // 80 x 25 colour text
constexpr uint8_t kGraphicsMode = 0x13;  // 320 x 200, 256 colours

constexpr uint16_t kGraphicsScreenSegment = 0xA000;
constexpr uint32_t kGraphicsScreenBytes = 64000;
constexpr uint16_t kTextScreenSegment = 0xB800;
constexpr uint32_t kTextScreenBytes = 4000;

constexpr FarPtr kGraphicsScreen{kGraphicsScreenSegment, 0};
constexpr FarPtr kTextScreen{kTextScreenSegment, 0};

// VGA ports.
constexpr uint16_t kDacPixelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetraceBit = 0x08;
constexpr uint8_t kCrtcCursorLocationHigh = 0x0E;
constexpr uint8_t kCrtcCursorLocationLow = 0x0F;

// The BIOS services' interrupt numbers.
constexpr uint8_t kVideoBiosInterrupt = 0x10;
constexpr uint8_t kKeyboardBiosInterrupt = 0x16;

// VESA mode numbers compare on their low 14 bits: bit 14 (linear frame buffer) and bit 15 (keep
// the screen memory) are flags of a mode set, not part of the number.
constexpr uint16_t kModeNumberMask = 0x3FFF;
