// INT 10h, the video BIOS.
//
//   AH=00h   set mode AL & 7Fh (03h text, 13h 256 colours; others ignored): screen memory
//            cleared unless AL bit 7 is set, page-0 cursor to (0, 0) in the BIOS data area and
//            the CRT controller, mode byte at 0040h:0049h, the mode's default DAC contents,
//            pixel mask FFh
//   AX=1130h font information (rom_font.h)
//   AH=4Fh   VESA BIOS extension (vbe_bios.h), only when the machine has one
//   other    registers left as they were
#include "platform/pc/video_bios.h"

#include <array>
#include <cstring>

#include "platform/cycle_meter.h"
#include "platform/pc/memory.h"
#include "platform/pc/rom_font.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

constexpr uint8_t kKeepMemoryBit = 0x80;
constexpr uint16_t kBdaColumns = 0x004A;  // word: text columns
constexpr uint16_t kBdaLastRow = 0x0084;  // byte: text rows minus one
constexpr uint8_t kBlankCell[2] = {0x20, 0x07};

// The 16 CGA/EGA colours: red, green and blue at 2/3 (2Ah) plus 1/3 (15h) for the bright
// half; colour 6 is brown, its green at 1/3.
DacColour EgaColour16(uint8_t index) {
  auto level = [index](uint8_t bit) {
    uint8_t value = (index & bit) ? 0x2A : 0;
    if (index & 0x08) value += 0x15;
    return value;
  };
  DacColour colour{level(0x04), level(0x02), level(0x01)};
  if (index == 6) colour.green = 0x15;
  return colour;
}

// The 64 EGA colours, index bits rgbRGB: capitals at 2/3, small letters at 1/3.
DacColour EgaColour64(uint8_t index) {
  auto level = [index](uint8_t major, uint8_t minor) {
    return static_cast<uint8_t>(((index & major) ? 0x2A : 0) + ((index & minor) ? 0x15 : 0));
  };
  return DacColour{level(0x04, 0x20), level(0x02, 0x10), level(0x01, 0x08)};
}

constexpr std::array<uint8_t, 16> kGreyRamp = {0,  5,  8,  11, 14, 17, 20, 24,
                                               28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of one hue block, low to high: intensity (high, medium, low) by saturation
// (high, medium, low).
constexpr std::array<std::array<uint8_t, 5>, 9> kHueLevels = {{
    {0, 16, 31, 47, 63},
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

// Step k (0..23) of a walk round the colour wheel: blue, magenta, red, yellow, green, cyan,
// four steps between each two.
DacColour HueStep(const std::array<uint8_t, 5>& level, unsigned k) {
  unsigned step = k % 4;
  uint8_t low = level[0];
  uint8_t high = level[4];
  uint8_t rising = level[step];
  uint8_t falling = level[4 - step];
  switch (k / 4) {
    case 0:
      return {rising, low, high};  // blue to magenta
    case 1:
      return {high, low, falling};  // magenta to red
    case 2:
      return {high, rising, low};  // red to yellow
    case 3:
      return {falling, high, low};  // yellow to green
    case 4:
      return {low, high, rising};  // green to cyan
    default:
      return {low, falling, high};  // cyan to blue
  }
}

}  // namespace

DacColour DefaultVgaPaletteEntry(uint8_t index) {
  if (index < 16) return EgaColour16(index);
  if (index < 32) {
    uint8_t grey = kGreyRamp[index - 16];
    return {grey, grey, grey};
  }
  if (index < 248) {
    unsigned hue = index - 32u;
    return HueStep(kHueLevels[hue / 24], hue % 24);
  }
  return {};
}

VideoBios::VideoBios(Memory& memory, Vga& vga, const VbeConfig& vbe)
    : memory_(memory), vga_(vga), vbe_(vbe) {}

void VideoBios::Interrupt(Registers& regs) {
  switch (regs.Ah()) {
    case 0x00:
      SetMode(regs.Al() & ~kKeepMemoryBit, (regs.Al() & kKeepMemoryBit) != 0);
      break;
    case 0x11:
      if (regs.Al() == 0x30) FontInformation(regs);
      break;
    case 0x4F:
      if (vbe_.present) VbeBiosCall(memory_, vbe_, currentMode_, regs);
      break;
    default:
      break;
  }
}

namespace {

// The BIOS's own work in a mode set, on the period PC: the screen cleared at the bus's pace and
// the DAC loaded through its data port.
void ChargeModeSet(uint8_t mode, bool keepMemory) {
  const bool text = mode == kTextMode;
  if (!keepMemory) {
    Charge(CpuOp::kVideoStoreDword, (text ? kTextScreenBytes : kGraphicsScreenBytes) / 4);
  }
  Charge(CpuOp::kPortOutStringByte, (text ? 64 : 256) * 3);
}

}  // namespace

void VideoBios::SetMode(uint8_t mode, bool keepMemory) {
  if (mode != kTextMode && mode != kGraphicsMode) return;
  ChargeModeSet(mode, keepMemory);
  if (mode == kTextMode) {
    if (!keepMemory) {
      uint8_t* screen = memory_.At(kTextScreen, kTextScreenBytes);
      for (uint32_t i = 0; i < kTextScreenBytes; i += 2) std::memcpy(screen + i, kBlankCell, 2);
    }
    for (unsigned i = 0; i < 64; ++i) {
      vga_.SetPaletteEntry(static_cast<uint8_t>(i), EgaColour64(static_cast<uint8_t>(i)));
    }
    memory_.SetWord(BiosDataLinear(kBdaColumns), 80);
  } else {
    if (!keepMemory)
      std::memset(memory_.At(kGraphicsScreen, kGraphicsScreenBytes), 0, kGraphicsScreenBytes);
    for (unsigned i = 0; i < 256; ++i) {
      vga_.SetPaletteEntry(static_cast<uint8_t>(i),
                           DefaultVgaPaletteEntry(static_cast<uint8_t>(i)));
    }
    memory_.SetWord(BiosDataLinear(kBdaColumns), 40);
  }
  memory_.SetByte(BiosDataLinear(kBdaVideoMode), mode);
  memory_.SetByte(BiosDataLinear(kBdaLastRow), 24);
  memory_.SetByte(BiosDataLinear(kBdaCursorColumn), 0);
  memory_.SetByte(BiosDataLinear(kBdaCursorRow), 0);
  vga_.WritePort(kCrtcIndex, kCrtcCursorLocationHigh);
  vga_.WritePort(kCrtcData, 0);
  vga_.WritePort(kCrtcIndex, kCrtcCursorLocationLow);
  vga_.WritePort(kCrtcData, 0);
  vga_.WritePort(kDacPixelMask, 0xFF);
  currentMode_ = mode;
}

void VideoBios::StartInMode(uint16_t mode) {
  if (mode == kTextMode || mode == kGraphicsMode) {
    SetMode(static_cast<uint8_t>(mode), false);
    return;
  }
  // A VESA mode set before the program started: the 256-colour state, with the mode number
  // known to the VESA BIOS. The BIOS data area's mode byte holds only its low byte, as some
  // VESA BIOSes leave it.
  SetMode(kGraphicsMode, false);
  memory_.SetByte(BiosDataLinear(kBdaVideoMode), static_cast<uint8_t>(mode & 0xFF));
  currentMode_ = mode;
}
