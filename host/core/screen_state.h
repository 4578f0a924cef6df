// What the emulated PC's screen shows at a retrace, read from the machine in one place. The
// window, the captures, the dump and the terminal copy of the text screen all take it from here,
// and a new front end needs nothing else of the machine to show the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/text_screen.h"
#include "platform/pc/vga.h"

class Machine;

// The CRT controller's cursor: where it is and its shape. The pictures draw it as the
// underline of the mode 3 cursor; the shape is there for a front end that draws it otherwise.
struct CursorState {
  uint16_t cell = 0;       // location registers 0Eh:0Fh; 2000 and above is off the screen
  bool enabled = true;     // cursor start register 0Ah, bit 5 clear
  uint8_t startLine = 0;   // register 0Ah, bits 0 to 4
  uint8_t endLine = 0;     // register 0Bh, bits 0 to 4
  uint8_t biosColumn = 0;  // the BIOS data area's cursor of page 0, where the BIOS writes next
  uint8_t biosRow = 0;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The cursor toggles every 8 retraces and blinking characters every 16, as a VGA counts them.
constexpr uint64_t kCursorBlinkRetraces = 8;
constexpr uint64_t kCharacterBlinkRetraces = 16;

struct BlinkPhase {
  bool cursorOn = true;      // the cursor's half of its blink
  bool charactersOn = true;  // the characters of attributes with bit 7 set
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

BlinkPhase BlinkPhaseAt(uint64_t retrace);

struct ScreenState {
  uint64_t retrace = 0;  // retraces begun so far
  uint16_t mode = 0;     // a BIOS mode number (03h, 13h) or a VESA mode number
  // The 320 x 200 pixel bytes in mode 13h; empty in every other mode.
  std::vector<uint8_t> graphics;
  // The text page at B800h, in every mode: what mode 3 shows, and what the dump reports.
  TextScreen text;
  // The DAC as the screen shows it: entry i is the register that pixel value i selects through
  // the pixel mask.
  DacPalette palette{};
  CursorState cursor;
  BlinkPhase blink;
};

// The DAC through a pixel mask: the mask applies to the pixel value before the look-up.
DacPalette MaskedPalette(const DacPalette& palette, uint8_t pixelMask);

// The screen of machine now, at its latest retrace.
ScreenState ScreenStateOf(Machine& machine);
