// The renderers' number formats in one place: the x87 extended type (64-bit significand,
// round to nearest with ties to even), its sine and cosine, its rounding to a 32-bit integer,
// and the 40-bit cut of the first renderer's angle. Another CPU needs a software equivalent of
// these few functions, with the same results, and nothing else.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if !defined(__x86_64__) && !defined(__i386__)
#error "The renderers need the x87 extended format: give this CPU a software equivalent here."
#endif

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64, "Extended must be the x87 format");

// pi rounded to the 64-bit significand (what FLDPI loads).
constexpr Extended kPi = 0xc.90fdaa22168c235p-2L;

// The x87 instructions themselves. They are volatile so that the optimiser neither hoists an
// evaluation out of a loop nor merges a sine and a cosine into one: every call costs what
// the renderer that makes it is meant to cost. Exact enough for the angles used (0 to 2 pi).
inline Extended SineOf(Extended angle) {
  asm volatile("fsin" : "+t"(angle));
  return angle;
}

inline Extended CosineOf(Extended angle) {
  asm volatile("fcos" : "+t"(angle));
  return angle;
}

// FISTP under the default rounding control: nearest, ties to even. A value outside the 32-bit
// range gives the x87's integer indefinite (80000000h), never undefined behaviour.
inline int32_t RoundToInt32(Extended value) {
  int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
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
