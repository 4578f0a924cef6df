/*
 * Turns the source square about its pixel (0, 0) and stores it, pixel by pixel, into a 64,000-byte
 * screen. The three x87 loops differ in where sine and cosine come from and when products are
 * rounded; each hands a rounded row and column to Plot, which alone decides whether the pixel is
 * stored. The two table loops read SinTable and CosTable, so those must be built first.
 */
#include "bench/floor_loops.h"

#include "demo/rotation.h"
#if ROTDEMO_BENCH_HAS_X87
#include "demo/x87_extended.h"
#endif

namespace {

// 32,160: row 100, column 160, where source pixel (0, 0) lands at every angle.
constexpr uint32_t kPinned = 100 * 320 + 160;
constexpr int32_t kScreenBytes = 64000;

// The pixel's store, where the renderers test it: 0 <= P < 64,000. The position wraps as the
// processor's 32-bit arithmetic does.
inline void Plot(uint8_t* screen, int32_t row, int32_t column, uint8_t colour) {
  // Unsigned, because signed overflow would be undefined.
  const auto position = static_cast<int32_t>(static_cast<uint32_t>(row) * 320u + kPinned +
                                             static_cast<uint32_t>(column));
  // Only the linear position is tested: row -101, column 0 gives -160 and is dropped, but row 0,
  // column 160 gives 32,320, the start of row 101.
  if (position >= 0 && position < kScreenBytes) screen[position] = colour;
}

}  // namespace

#if ROTDEMO_BENCH_HAS_X87

namespace {

inline int32_t Fistp(long double value) {
  int32_t result;
  // FISTP pops its operand, so "st" is declared clobbered to keep the compiler's view of the
  // register stack right.
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

// volatile: every evaluation is made, none hoisted out of the loop nor merged with another.
inline long double Fsin(long double value) {
  asm volatile("fsin" : "+t"(value));
  return value;
}

inline long double Fcos(long double value) {
  asm volatile("fcos" : "+t"(value));
  return value;
}

// degrees x pi / 180 with a 40-bit significand, as the first renderer keeps its angle.
long double CutAngle(int degrees) {
  return x87::CutTo40BitSignificand(static_cast<long double>(degrees) * x87::kPi / 180);
}

}  // namespace

void FsinLoop(uint8_t* screen, const uint8_t* source, int degrees) {
  const long double theta = CutAngle(degrees);
  for (int y = 0; y < kSourceSide; ++y) {
    for (int x = 0; x < kSourceSide; ++x) {
      const long double ex = x;
      const long double ey = y;
      const int32_t column = Fistp(ex * Fcos(theta) - ey * Fsin(theta));
      const int32_t row = Fistp(ex * Fsin(theta) + ey * Fcos(theta));
      Plot(screen, row, column, source[y * kSourceSide + x]);
    }
  }
}

void X87TableLoop(uint8_t* screen, const uint8_t* source, int angle) {
  const long double c = CosTable[angle];
  const long double s = SinTable[angle];
  for (int y = 0; y < kSourceSide; ++y) {
    for (int x = 0; x < kSourceSide; ++x) {
      const long double ex = x;
      const long double ey = y;
      Plot(screen, Fistp(ex * s + ey * c), Fistp(ex * c - ey * s), source[y * kSourceSide + x]);
    }
  }
}

void X87OptimisedLoop(uint8_t* screen, const uint8_t* source, int angle) {
  const long double c = CosTable[angle];
  const long double s = SinTable[angle];
  for (int y = 0; y < kSourceSide; ++y) {
    const long double ey = y;
    const int32_t a = Fistp(ey * c);
    const int32_t b = Fistp(ey * s);
    for (int x = 0; x < kSourceSide; ++x) {
      const long double ex = x;
      Plot(screen, a + Fistp(ex * s), Fistp(ex * c) - b, source[y * kSourceSide + x]);
    }
  }
}

#endif

void StoreLoop(uint8_t* area, uint8_t colour) {
  for (int32_t i = 0; i < kScreenBytes; ++i) area[i] = colour;
}

void CopyLoop(uint8_t* to, const uint8_t* from) {
  for (int32_t i = 0; i < kScreenBytes; ++i) to[i] = from[i];
}
