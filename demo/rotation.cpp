// The renderers and the trigonometric tables.
#include "demo/rotation.h"

#include "demo/extended.h"
#include "platform/pc.h"

std::array<float, kTrigTableEntries> CosTable{};
std::array<float, kTrigTableEntries> SinTable{};
uint16_t CurrentAngle = 0;
FarPtr ScreenBuffer{};
FarPtr SourceImage{};

namespace {

// Linear position of the picture's pinned pixel: row 100, column 160.
constexpr uint32_t kPinnedPosition = 100 * 320 + 160;  // 32160

// The position arithmetic is 32-bit and wraps, as the processor's does. It is done on
// uint32_t, where wrapping is defined, and converted back (modular since C++20), so that no
// value can reach signed overflow or a shift of a negative number.
int32_t WrapToInt32(uint32_t value) { return static_cast<int32_t>(value); }

uint32_t Times320(int32_t value) { return static_cast<uint32_t>(value) * 320u; }

uint32_t Times320ByShifts(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  return (bits << 8) + (bits << 6);
}

// P = 320 * row + 32160 + column.
int32_t ScreenPosition(int32_t row, int32_t column) {
  return WrapToInt32(Times320(row) + kPinnedPosition + static_cast<uint32_t>(column));
}

// The one test: 0 <= P < 64000, which also drops the rows above 0 and below 199.
void Plot(uint8_t* screen, int32_t position, uint8_t colour) {
  if (position >= 0 && position < static_cast<int32_t>(kScreenBufferBytes)) {
    screen[position] = colour;
  }
}

// CurrentAngle indexes the tables directly; an out-of-range value must not read past them.
int TableIndex() { return CurrentAngle % kTrigTableEntries; }

Extended DegreesToRadians(uint16_t degrees) {
  return Divide(Multiply(ExtendedFromInteger(degrees), kPi), ExtendedFromInteger(180));
}

uint8_t* ScreenView() { return MemoryAt(ScreenBuffer, kScreenBufferBytes); }
const uint8_t* SourceView() { return MemoryAt(SourceImage, kSourceImageBytes); }

}  // namespace

void BuildTrigTables() {
  for (int i = 0; i < kTrigTableEntries; ++i) {
    const auto degrees = static_cast<uint16_t>(i);
    CosTable[i] = RoundToSingle(CosineOf(DegreesToRadians(degrees)));
    SinTable[i] = RoundToSingle(SineOf(DegreesToRadians(degrees)));
  }
}

void RotateNoTable() {
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const Extended theta = CutTo40BitSignificand(DegreesToRadians(CurrentAngle));
  for (int y = 0; y < kSourceSide; ++y) {
    const Extended ey = ExtendedFromInteger(y);
    for (int x = 0; x < kSourceSide; ++x) {
      const Extended ex = ExtendedFromInteger(x);
      Extended first = Multiply(ex, CosineOf(theta));
      Extended second = Multiply(ey, SineOf(theta));
      const int32_t column = RoundToInt32(Subtract(first, second));
      first = Multiply(ex, SineOf(theta));
      second = Multiply(ey, CosineOf(theta));
      const int32_t row = RoundToInt32(Add(first, second));
      Plot(screen, ScreenPosition(row, column), source[kSourceSide * y + x]);
    }
  }
}

void RotateWithTable() {
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const int angle = TableIndex();
  int rowStart = 0;
  for (int y = 0; y < kSourceSide; ++y) {
    const Extended ey = ExtendedFromInteger(y);
    for (int x = 0; x < kSourceSide; ++x) {
      const Extended ex = ExtendedFromInteger(x);
      const Extended c = ExtendedFromSingle(CosTable[angle]);
      const Extended s = ExtendedFromSingle(SinTable[angle]);
      const int32_t column = RoundToInt32(Subtract(Multiply(ex, c), Multiply(ey, s)));
      const int32_t row = RoundToInt32(Add(Multiply(ex, s), Multiply(ey, c)));
      Plot(screen, ScreenPosition(row, column), source[rowStart + x]);
    }
    rowStart += kSourceSide;
  }
}

void RotateOptimised() {
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const int angle = TableIndex();
  const Extended c = ExtendedFromSingle(CosTable[angle]);
  const Extended s = ExtendedFromSingle(SinTable[angle]);
  int sourcePosition = 0;
  for (int y = 0; y < kSourceSide; ++y) {
    const Extended ey = ExtendedFromInteger(y);
    const int32_t a = RoundToInt32(Multiply(ey, c));
    const int32_t b = RoundToInt32(Multiply(ey, s));
    // R = 320a - b + 32160
    const uint32_t rowTerm = Times320ByShifts(a) - static_cast<uint32_t>(b) + kPinnedPosition;
    for (int x = 0; x < kSourceSide; ++x) {
      const Extended ex = ExtendedFromInteger(x);
      const int32_t e = RoundToInt32(Multiply(ex, s));
      const int32_t f = RoundToInt32(Multiply(ex, c));
      const int32_t position =
          WrapToInt32(Times320ByShifts(e) + rowTerm + static_cast<uint32_t>(f));
      Plot(screen, position, source[sourcePosition]);
      ++sourcePosition;
    }
  }
}
