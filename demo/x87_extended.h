// The extended format on the x87 itself: long double (64-bit significand, round to nearest
// with ties to even under the control word that ExtendedPrecisionScope sets), FISTP, FSIN and FCOS
// on an argument reduced to a quarter turn, and the 40-bit cut. Included only where there is an
// x87.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace x87 {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "Extended must be the x87 format");

// pi rounded to the 64-bit significand (what FLDPI loads).
constexpr Extended kPi = 0xc.90fdaa22168c235p-2L;

// The control word's precision control (bits 8 and 9: 11b, a 64-bit significand) and rounding
// control (bits 10 and 11: 00b, to nearest, ties to even), which every result here depends
// on. A process may have set others (some runtimes and libraries set 53-bit precision).
constexpr uint16_t kPrecisionAndRounding = 0x0F00;
constexpr uint16_t kExtendedToNearest = 0x0300;

inline uint16_t ControlWord() {
  uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

inline void SetControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

// For its lifetime the x87 computes with a 64-bit significand and rounds to nearest; the
// caller's control word comes back at its end. The other bits (the exception masks) stay.
class ExtendedPrecisionScope {
 public:
  ExtendedPrecisionScope()
      : callers_(ControlWord()), exact_((callers_ & ~kPrecisionAndRounding) | kExtendedToNearest) {
    if (exact_ != callers_) SetControlWord(exact_);
  }
  ~ExtendedPrecisionScope() {
    if (exact_ != callers_) SetControlWord(callers_);
  }
  ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
  ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

 private:
  uint16_t callers_;
  uint16_t exact_;
};

inline Extended FromInteger(int32_t value) { return static_cast<Extended>(value); }
inline Extended FromSingle(float value) { return static_cast<Extended>(value); }
inline Extended Multiply(Extended a, Extended b) { return a * b; }
inline Extended Add(Extended a, Extended b) { return a + b; }
inline Extended Subtract(Extended a, Extended b) { return a - b; }
inline Extended Divide(Extended a, Extended b) { return a / b; }

// FISTP under the rounding control ExtendedPrecisionScope sets: nearest, ties to even. A value
// outside the 32-bit range gives the x87's integer indefinite (80000000h), never undefined
// behaviour. On x86-64 the store goes through a scratch word that the asm alone touches, so that
// the compiler sees a register result and no memory operand: with one, it would write the cycle
// meter's count back to memory (platform/cycle_meter.h) before every rounding.
inline int32_t RoundToInt32(Extended value) {
  int32_t result;
#if defined(__x86_64__)
  int32_t scratch;
  asm("fistpl (%2)\n\t"
      "movl (%2), %0"
      : "=r"(result)
      : "t"(value), "r"(&scratch)
      : "st");
#else
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
#endif
  return result;
}

// Extended to single precision, nearest with ties to even.
inline float RoundToSingle(Extended value) { return static_cast<float>(value); }

// The upper 40 bits of the 64-bit significand, plus 1 when the highest dropped bit is 1 (a
// carry out of the top raises the exponent). Zero, infinities and NaN stay as they are.
inline Extended CutTo40BitSignificand(Extended value) {
  if (value == 0 || !std::isfinite(value)) return value;
  int exponent = 0;
  const Extended magnitude = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  const auto significand = static_cast<uint64_t>(std::ldexp(magnitude, 64));
  const uint64_t kept = (significand >> 24) + ((significand >> 23) & 1);
  const Extended cut = std::ldexp(static_cast<Extended>(kept), exponent - 40);
  return value < 0 ? -cut : cut;
}

// pi / 2 in three parts for the reduction of an angle to [-pi/4, pi/4]: the first two short
// enough (57 bits) that k times them is exact for |k| <= 128, the third the next 64 bits.
constexpr Extended kHalfPiHigh = 0x1921fb54442d184p-56L;
constexpr Extended kHalfPiMiddle = 0x1a62633145c06e0p-114L;
constexpr Extended kHalfPiLow = 0xe68948127044533ep-178L;
constexpr Extended kTwoOverPi = 0xa2f9836e4e441529p-64L;

// angle = quadrant * pi/2 + reduced, |reduced| <= pi/4. FSIN and FCOS reduce with a 66-bit pi
// of their own, which loses the relative accuracy of results near zero (cos 90 degrees); on the
// reduced argument they are accurate, so the tables round to the same single-precision values
// as the exact sine and cosine. Exact for |angle| up to about 200.
struct ReducedAngle {
  Extended reduced;
  int32_t quadrant;  // 0 to 3
};

inline ReducedAngle ReduceAngle(Extended angle) {
  // The empty volatile asm makes every evaluation start afresh, so that the optimiser neither
  // hoists an evaluation out of a loop nor merges a sine and a cosine into one: each call costs
  // what the renderer that makes it is meant to cost.
  asm volatile("" : "+t"(angle));
  const int32_t k = RoundToInt32(angle * kTwoOverPi);
  const auto ek = static_cast<Extended>(k);
  const Extended reduced = ((angle - ek * kHalfPiHigh) - ek * kHalfPiMiddle) - ek * kHalfPiLow;
  return {reduced, k & 3};
}

inline Extended SineOfReduced(Extended value) {
  asm volatile("fsin" : "+t"(value));
  return value;
}

inline Extended CosineOfReduced(Extended value) {
  asm volatile("fcos" : "+t"(value));
  return value;
}

// sin(r + quadrant * pi/2): sin r, cos r, -sin r, -cos r; the cosine is the sine a quadrant on.
inline Extended SineInQuadrant(Extended angle, int32_t quadrantsOn) {
  const ReducedAngle a = ReduceAngle(angle);
  const int32_t quadrant = (a.quadrant + quadrantsOn) & 3;
  const Extended magnitude =
      (quadrant & 1) != 0 ? CosineOfReduced(a.reduced) : SineOfReduced(a.reduced);
  return (quadrant & 2) != 0 ? -magnitude : magnitude;
}

inline Extended Sine(Extended angle) { return SineInQuadrant(angle, 0); }
inline Extended Cosine(Extended angle) { return SineInQuadrant(angle, 1); }

}  // namespace x87
