#include "graphics/graphics.h"

#include <cstring>

#include "platform/pc.h"
#include "platform/registers.h"

FarPtr DrawTarget{};

namespace {

constexpr uint8_t kVideoBios = 0x10;
constexpr uint8_t kTextMode = 0x03;      // 80 x 25 colour text
constexpr uint8_t kGraphicsMode = 0x13;  // 320 x 200, 256 colours
constexpr uint32_t kTargetBytes = 64000;
constexpr uint32_t kDwordsPerTarget = kTargetBytes / 4;  // 16,000 stores of 32 bits

// INT 10h AH=00h; bit 7 of AL clear, so the BIOS clears the screen.
void SetVideoMode(uint8_t mode) {
  Registers regs{};
  regs.ax = MakeWord(0x00, mode);
  Intr(kVideoBios, regs);
}

bool InVerticalRetrace() { return (PortIn(kInputStatus1) & kVerticalRetraceBit) != 0; }

}  // namespace

void InitGraphics() { DrawTarget = kGraphicsScreen; }

void SetTextMode() { SetVideoMode(kTextMode); }

void SetGraphicsMode() { SetVideoMode(kGraphicsMode); }

void SetDrawTarget(FarPtr area) { DrawTarget = area; }

void ClearBuffer(FarPtr area, uint8_t colour) {
  uint8_t* bytes = MemoryAt(area, kTargetBytes);
  const uint32_t pattern = colour * 0x01010101u;
  for (uint32_t i = 0; i < kDwordsPerTarget; ++i) {
    std::memcpy(bytes + 4 * i, &pattern, sizeof pattern);
  }
}

void WaitRetrace() {
  while (InVerticalRetrace()) {
  }  // let a retrace already under way pass
  while (!InVerticalRetrace()) {
  }
}

void PresentTarget() {
  if (DrawTarget.segment == kGraphicsScreenSegment) return;  // already on the screen
  const uint8_t* from = MemoryAt(DrawTarget, kTargetBytes);
  uint8_t* to = MemoryAt(kGraphicsScreen, kTargetBytes);
  // One 32-bit move at a time, upwards, through a register, like REP MOVSD.
  for (uint32_t i = 0; i < kDwordsPerTarget; ++i) {
    uint32_t dword;
    std::memcpy(&dword, from + 4 * i, sizeof dword);
    std::memcpy(to + 4 * i, &dword, sizeof dword);
  }
}

// ---- Bitmap text ----

void DrawText(int16_t x, int16_t y, Text text, uint8_t colour) {
  (void)x;
  (void)y;
  (void)text;
  (void)colour;
}
