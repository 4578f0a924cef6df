// The renderers and the trigonometric tables.
#include "demo/rotation.h"

#include <type_traits>

#include "demo/extended.h"
#include "platform/cycle_meter.h"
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

// The integer work charges its cycles where it is done, like the coprocessor's (extended.h).
uint32_t Times320(int32_t value) {
  Charge(CpuOp::kMultiply320);
  return static_cast<uint32_t>(value) * 320u;
}

uint32_t Times320ByShifts(int32_t value) {
  Charge(CpuOp::kShift, 2);
  Charge(CpuOp::kAdd);
  const auto bits = static_cast<uint32_t>(value);
  return (bits << 8) + (bits << 6);
}

// a + b + c on 32 bits, wrapping: two additions.
uint32_t AddThree(uint32_t a, uint32_t b, uint32_t c) {
  Charge(CpuOp::kAdd, 2);
  return a + b + c;
}

// P = 320 * row + 32160 + column.
int32_t ScreenPosition(int32_t row, int32_t column) {
  return WrapToInt32(AddThree(Times320(row), kPinnedPosition, static_cast<uint32_t>(column)));
}

// 100 * row + column, the source pixel's position computed afresh.
int SourcePosition(int row, int column) {
  Charge(CpuOp::kMultiply100);
  Charge(CpuOp::kAdd);
  return kSourceSide * row + column;
}

// The source pixel, its address folded into the read.
uint8_t SourceByte(const uint8_t* source, int position) {
  Charge(CpuOp::kMemoryRead);
  return source[position];
}

// The one test: 0 <= P < 64000, which also drops the rows above 0 and below 199. Its two
// compares and branches are charged for every pixel; the store of a drawn one is counted in
// drawn, and a row's stores charged at its end (ChargeStores): so every pixel's own charges are
// the same, and the compiler adds them up once for the row instead of at every pixel.
void Plot(uint8_t* screen, int32_t position, uint8_t colour, uint32_t& drawn) {
  Charge(CpuOp::kCompareBranch, 2);
  const bool inside = position >= 0 && position < static_cast<int32_t>(kScreenBufferBytes);
  if (inside) screen[position] = colour;
  drawn += inside ? 1 : 0;
}

void ChargeStores(uint32_t drawn) { Charge(CpuOp::kMemoryWrite, drawn); }

void NextIteration() { Charge(CpuOp::kLoopStep); }

// CurrentAngle indexes the tables directly; an out-of-range value must not read past them.
int TableIndex() { return CurrentAngle % kTrigTableEntries; }

using TrigTable = std::array<float, kTrigTableEntries>;

// A table entry, read from the table (and charged) for every multiplication it enters, in the
// form Loads gives (extended.h).
template <typename Loads>
auto TableEntry(const TrigTable& table, int angle) {
  return Loads::Single(table[angle]);
}

// degrees x pi / 180: the multiplication first, then the division; pi comes from FLDPI.
Extended DegreesToRadians(uint16_t degrees) {
  Charge(CpuOp::kFpuLoadPi);
  return Divide(Multiply(ExtendedFromInteger(degrees), kPi), ExtendedFromInteger(180));
}

// The first renderer's angle, kept with a 40-bit significand, loaded again for each use.
Extended Widened(Extended theta) {
  Charge(CpuOp::kFpuLoadExtended);
  return theta;
}

uint8_t* ScreenView() { return MemoryAt(ScreenBuffer, kScreenBufferBytes); }
const uint8_t* SourceView() { return MemoryAt(SourceImage, kSourceImageBytes); }

}  // namespace

void BuildTrigTables() {
  const ExtendedPrecisionScope precision;
  for (int i = 0; i < kTrigTableEntries; ++i) {
    const auto degrees = static_cast<uint16_t>(i);
    CosTable[i] = RoundToSingle(CosineOf(DegreesToRadians(degrees)));
    SinTable[i] = RoundToSingle(SineOf(DegreesToRadians(degrees)));
    NextIteration();
  }
}

void RotateNoTable() {
  const ExtendedPrecisionScope precision;
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const Extended theta = CutTo40BitSignificand(DegreesToRadians(CurrentAngle));
  for (int y = 0; y < kSourceSide; ++y) {
    const Extended ey = ExtendedFromInteger(y);
    uint32_t drawn = 0;
    for (int x = 0; x < kSourceSide; ++x) {
      const Extended ex = ExtendedFromInteger(x);
      Extended first = Multiply(ex, CosineOf(Widened(theta)));
      Extended second = Multiply(ey, SineOf(Widened(theta)));
      const int32_t column = RoundToInt32(Subtract(first, second));
      first = Multiply(ex, SineOf(Widened(theta)));
      second = Multiply(ey, CosineOf(Widened(theta)));
      const int32_t row = RoundToInt32(Add(first, second));
      Plot(screen, ScreenPosition(row, column), SourceByte(source, SourcePosition(y, x)), drawn);
      NextIteration();
    }
    ChargeStores(drawn);
    NextIteration();
  }
}

namespace {

// The table renderers' loops, on the loads (and so the arithmetic) that Loads gives. Nothing
// they read (the tables, the picture) lies in the screen buffer, which they write through one
// pointer. Said so (__restrict) on the short path, the compiler keeps a table entry, charged
// as read for every multiplication, converted in a register, rather than loading and
// converting it again after every pixel's store in case that store changed it. The x87's
// loops it makes slower (it then hoists the row's products, and the table renderers took
// about 1.5 to 2 times as long here): they keep a plain pointer.
template <typename Loads>
using ScreenPointer = std::conditional_t<std::is_same_v<Loads, ShortLoads> &&
                                             !std::is_same_v<ShortLoads, ExtendedLoads>,
                                         uint8_t* __restrict, uint8_t*>;

static_assert(kSourceSide <= 1 << soft::kShortIntegerBits, "the short path's integers");

template <typename Loads>
void RotateWithTableUsing(int angle, ScreenPointer<Loads> screen, const uint8_t* source) {
  int rowStart = 0;
  for (int y = 0; y < kSourceSide; ++y) {
    const auto ey = Loads::Integer(y);
    uint32_t drawn = 0;
    for (int x = 0; x < kSourceSide; ++x) {
      const auto ex = Loads::Integer(x);
      const int32_t column =
          RoundToInt32(Subtract(Multiply(ex, TableEntry<Loads>(CosTable, angle)),
                                Multiply(ey, TableEntry<Loads>(SinTable, angle))));
      const int32_t row = RoundToInt32(Add(Multiply(ex, TableEntry<Loads>(SinTable, angle)),
                                           Multiply(ey, TableEntry<Loads>(CosTable, angle))));
      Plot(screen, ScreenPosition(row, column), SourceByte(source, rowStart + x), drawn);
      NextIteration();
    }
    ChargeStores(drawn);
    Charge(CpuOp::kAdd);
    rowStart += kSourceSide;
    NextIteration();
  }
}

template <typename Loads>
void RotateOptimisedUsing(int angle, ScreenPointer<Loads> screen, const uint8_t* source) {
  int sourcePosition = 0;
  for (int y = 0; y < kSourceSide; ++y) {
    const auto ey = Loads::Integer(y);
    const int32_t a = RoundToInt32(Multiply(ey, TableEntry<Loads>(CosTable, angle)));
    const int32_t b = RoundToInt32(Multiply(ey, TableEntry<Loads>(SinTable, angle)));
    // R = 320a - b + 32160
    const uint32_t rowTerm =
        AddThree(Times320ByShifts(a), 0u - static_cast<uint32_t>(b), kPinnedPosition);
    uint32_t drawn = 0;
    for (int x = 0; x < kSourceSide; ++x) {
      const auto ex = Loads::Integer(x);
      const int32_t e = RoundToInt32(Multiply(ex, TableEntry<Loads>(SinTable, angle)));
      const int32_t f = RoundToInt32(Multiply(ex, TableEntry<Loads>(CosTable, angle)));
      const int32_t position =
          WrapToInt32(AddThree(Times320ByShifts(e), rowTerm, static_cast<uint32_t>(f)));
      Plot(screen, position, SourceByte(source, sourcePosition), drawn);
      Charge(CpuOp::kAdd);
      ++sourcePosition;
      NextIteration();
    }
    ChargeStores(drawn);
    NextIteration();
  }
}

// The short path where it is exact for the angle's entries, the extended arithmetic elsewhere.
bool ShortPathHoldsAt(int angle) { return ShortPathHolds(CosTable[angle], SinTable[angle]); }

}  // namespace

void RotateWithTable() {
  const ExtendedPrecisionScope precision;
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const int angle = TableIndex();
  if (ShortPathHoldsAt(angle)) {
    RotateWithTableUsing<ShortLoads>(angle, screen, source);
  } else {
    RotateWithTableUsing<ExtendedLoads>(angle, screen, source);
  }
}

void RotateOptimised() {
  const ExtendedPrecisionScope precision;
  uint8_t* screen = ScreenView();
  const uint8_t* source = SourceView();
  const int angle = TableIndex();
  if (ShortPathHoldsAt(angle)) {
    RotateOptimisedUsing<ShortLoads>(angle, screen, source);
  } else {
    RotateOptimisedUsing<ExtendedLoads>(angle, screen, source);
  }
}
