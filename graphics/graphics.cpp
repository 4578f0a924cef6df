#include "graphics/graphics.h"

#include <algorithm>
#include <cstring>

#include "graphics/font.h"
#include "platform/cycle_meter.h"
#include "platform/pc.h"
#include "platform/registers.h"

FarPtr DrawTarget{};

namespace {

constexpr uint32_t kTargetBytes = kGraphicsScreenBytes;
constexpr uint32_t kDwordsPerTarget = kTargetBytes / 4;  // 16,000 stores of 32 bits

// INT 10h AH=00h; bit 7 of AL clear, so the BIOS clears the screen.
void SetVideoMode(uint8_t mode) {
  Registers regs{};
  regs.ax = MakeWord(0x00, mode);
  Intr(kVideoBiosInterrupt, regs);
}

bool InVerticalRetrace() { return (PortIn(kInputStatus1) & kVerticalRetraceBit) != 0; }

// REP STOSD into main memory, or at the bus's pace into the screen's.
void ChargeStores(FarPtr area) {
  const bool onScreen = area.segment == kGraphicsScreenSegment;
  Charge(onScreen ? CpuOp::kVideoStoreDword : CpuOp::kStoreDword, kDwordsPerTarget);
}

}  // namespace

void InitGraphics() { DrawTarget = kGraphicsScreen; }

void SetTextMode() { SetVideoMode(kTextMode); }

void SetGraphicsMode() { SetVideoMode(kGraphicsMode); }

void SetDrawTarget(FarPtr area) { DrawTarget = area; }

void ClearBuffer(FarPtr area, uint8_t colour) {
  ChargeStores(area);
  uint8_t* bytes = MemoryAt(area, kTargetBytes);
  const uint32_t pattern = colour * 0x01010101u;
  for (uint32_t i = 0; i < kDwordsPerTarget; ++i) {
    std::memcpy(bytes + 4 * i, &pattern, sizeof pattern);
  }
}

void WaitRetrace() {
  while (InVerticalRetrace()) {
    Charge(CpuOp::kCompareBranch);
  }  // let a retrace already under way pass
  while (!InVerticalRetrace()) {
    Charge(CpuOp::kCompareBranch);
  }
}

void PresentTarget() {
  Charge(CpuOp::kCompareBranch);
  if (DrawTarget.segment == kGraphicsScreenSegment) return;  // already on the screen
  Charge(CpuOp::kVideoStoreDword, kDwordsPerTarget);         // REP MOVSD into the VGA's memory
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

namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kCell = 8;                            // glyphs are 8 x 8 pixels
constexpr int kCellsAcross = kScreenWidth / kCell;  // 40
constexpr uint32_t kFontBytes = 256 * kCell;        // 8 bytes for each of the 256 codes
constexpr int kMiddleRow = 96;                      // a one-line text's top row when centred

// The top row for a negative y: by the length of the whole text, not by its lines.
int TopRowForNegativeY(int x, size_t length) {
  if (x < 0 && length > static_cast<size_t>(kCellsAcross)) {
    return (kScreenHeight - kCell * static_cast<int>(length / kCellsAcross)) / 2;
  }
  return kMiddleRow;
}

// Whole cells between x and the right edge; 40 when centring. An x in 313..319 still gets one
// cell, of which the pixels past column 319 are clipped.
size_t LineCapacity(int x) {
  if (x < 0) return kCellsAcross;
  return static_cast<size_t>(std::max(1, (kScreenWidth - x) / kCell));
}

// How many characters of rest go on this line: all that fit, else up to the last space at a
// position 2..capacity (counting from 1), else capacity characters, cutting the word.
size_t LineLength(const Text& rest, size_t capacity) {
  if (rest.size() <= capacity) return rest.size();
  for (size_t index = capacity - 1; index >= 1; --index) {
    if (rest[index] == ' ') return index;
  }
  return capacity;
}

// Writes only the glyph's set pixels, and only those inside the 320 x 200 target. Each bit
// costs its shift, its tests and its loop step; each set pixel its store.
void DrawGlyph(uint8_t* target, const uint8_t* glyph, int left, int top, uint8_t colour) {
  for (int row = 0; row < kCell; ++row) {
    Charge(CpuOp::kMemoryRead);
    Charge(CpuOp::kLoopStep);
    const int y = top + row;
    if (y >= kScreenHeight) return;
    for (int bit = 7; bit >= 0; --bit) {
      Charge(CpuOp::kShift);
      Charge(CpuOp::kCompareBranch, 2);
      Charge(CpuOp::kLoopStep);
      const int x = left + (7 - bit);
      if (x >= kScreenWidth) break;
      if ((glyph[row] >> bit) & 1) {
        Charge(CpuOp::kMemoryWrite);
        target[y * kScreenWidth + x] = colour;
      }
    }
  }
}

}  // namespace

void DrawText(int16_t x, int16_t y, Text text, uint8_t colour) {
  Text rest = Cut(text);
  if (x >= kScreenWidth) return;  // entirely right of the screen
  int top = y < 0 ? TopRowForNegativeY(x, rest.size()) : y;
  uint8_t* target = MemoryAt(DrawTarget, kTargetBytes);
  const uint8_t* font = MemoryAt(RomFont, kFontBytes);
  const size_t capacity = LineCapacity(x);
  while (!rest.empty() && top < kScreenHeight) {
    size_t length = LineLength(rest, capacity);
    const int left = x >= 0 ? x : (kScreenWidth - kCell * static_cast<int>(length)) / 2;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t code = static_cast<uint8_t>(rest[i]);
      DrawGlyph(target, font + kCell * code, left + kCell * static_cast<int>(i), top, colour);
    }
    top += kCell;
    if (length < rest.size() && rest[length] == ' ') ++length;  // the space at the break goes
    rest.erase(0, length);
  }
}
