/*
 * Copies out of the machine what a front end needs to draw one moment of the screen. ScreenStateOf
 * gathers the mode, memory, DAC and cursor, and derives the blink phases from the same retrace
 * number it stores. The result owns its bytes, so it stays as it was when the machine runs on.
 */
#include "host/core/screen_state.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "platform/pc_map.h"

namespace {

constexpr uint8_t kCrtcCursorStart = 0x0A;
constexpr uint8_t kCrtcCursorEnd = 0x0B;
constexpr uint8_t kCursorDisableBit = 0x20;
constexpr uint8_t kCursorLineBits = 0x1F;

CursorState CursorOf(Machine& machine) {
  const Vga& vga = machine.vga();
  const Memory& memory = machine.memory();
  const uint8_t start = vga.CrtcRegister(kCrtcCursorStart);
  CursorState cursor;
  cursor.cell = vga.CursorLocation();
  cursor.enabled = (start & kCursorDisableBit) == 0;
  cursor.startLine = start & kCursorLineBits;
  cursor.endLine = vga.CrtcRegister(kCrtcCursorEnd) & kCursorLineBits;
  cursor.biosColumn = memory.Byte(BiosDataLinear(kBdaCursorColumn));
  cursor.biosRow = memory.Byte(BiosDataLinear(kBdaCursorRow));
  return cursor;
}

}  // namespace

BlinkPhase BlinkPhaseAt(uint64_t retrace) {
  // Even periods are shown, odd ones hidden: at retrace 20 the cursor is on (20 / 8 = 2) and
  // blinking characters are off (20 / 16 = 1).
  return BlinkPhase{(retrace / kCursorBlinkRetraces) % 2 == 0,
                    (retrace / kCharacterBlinkRetraces) % 2 == 0};
}

DacPalette MaskedPalette(const DacPalette& palette, uint8_t pixelMask) {
  DacPalette masked{};
  // With a mask of 0Fh, entry 13h shows register 03h; a mask of FFh changes nothing.
  for (int i = 0; i < 256; ++i) masked[i] = palette[i & pixelMask];
  return masked;
}

ScreenState ScreenStateOf(Machine& machine) {
  ScreenState state;
  state.retrace = machine.Retraces();
  state.mode = machine.videoBios().CurrentMode();
  Memory& memory = machine.memory();
  if (state.mode == kGraphicsMode) {
    const uint8_t* pixels = memory.At(kGraphicsScreen, kGraphicsScreenBytes);
    state.graphics.assign(pixels, pixels + kGraphicsScreenBytes);
  }
  const uint8_t* cells = memory.At(kTextScreen, kTextScreenBytes);
  std::copy(cells, cells + state.text.cells.size(), state.text.cells.begin());
  state.palette = MaskedPalette(machine.vga().palette(), machine.vga().pixelMask());
  state.cursor = CursorOf(machine);
  state.blink = BlinkPhaseAt(state.retrace);
  return state;
}
