// The renderers' number formats in one place: the extended type (64-bit significand, round to
// nearest with ties to even) and the few operations the renderers and the tables use on it.
// Two back ends give the same results: the x87 itself, where there is one, and integer
// arithmetic everywhere else, or on request (ROTDEMO_SOFT_EXTENDED). Each operation below is
// the one place where the renderers' arithmetic goes through, and charges there the cycles of
// the coprocessor instruction it stands for (platform/cycle_meter.h): the loads (FILD, FLD),
// FMUL, FADD, FSUB, FDIV, FSIN, FCOS and the rounding stores (FISTP, FSTP), whatever the back
// end; a back end's own work around them, such as the argument reduction, charges nothing.
#pragma once

#include <cstdint>

#include "demo/soft_extended.h"
#include "platform/cycle_meter.h"

// An x87 whose format the compiler's long double is: not so with clang-cl or MSVC, whose long
// double is a double.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define ROTDEMO_HAS_X87 1
#include "demo/x87_extended.h"
#else
#define ROTDEMO_HAS_X87 0
#endif

#if ROTDEMO_HAS_X87 && !defined(ROTDEMO_SOFT_EXTENDED)
namespace extended_backend = x87;
#else
namespace extended_backend = soft;
#endif

using Extended = extended_backend::Extended;

// Every computation of the renderers and the tables runs inside one: the x87 at a 64-bit
// significand, rounding to nearest, whatever its caller set, and the caller's control word
// back at the end. The software arithmetic has no such state.
#if ROTDEMO_HAS_X87 && !defined(ROTDEMO_SOFT_EXTENDED)
using ExtendedPrecisionScope = x87::ExtendedPrecisionScope;
#else
struct ExtendedPrecisionScope {
  ExtendedPrecisionScope() {}  // user-provided, so that a scope is never an unused variable
};
#endif

constexpr Extended kPi = extended_backend::kPi;

// Internal to each file that includes it, like the cycle meter's count that the operations
// charge.
namespace {

inline Extended ExtendedFromInteger(int32_t value) {
  Charge(CpuOp::kFpuLoadInteger);
  return extended_backend::FromInteger(value);
}
inline Extended ExtendedFromSingle(float value) {
  Charge(CpuOp::kFpuLoadSingle);
  return extended_backend::FromSingle(value);
}

inline Extended Multiply(Extended a, Extended b) {
  Charge(CpuOp::kFpuMultiply);
  return extended_backend::Multiply(a, b);
}
inline Extended Add(Extended a, Extended b) {
  Charge(CpuOp::kFpuAdd);
  return extended_backend::Add(a, b);
}
inline Extended Subtract(Extended a, Extended b) {
  Charge(CpuOp::kFpuSubtract);
  return extended_backend::Subtract(a, b);
}
inline Extended Divide(Extended a, Extended b) {
  Charge(CpuOp::kFpuDivide);
  return extended_backend::Divide(a, b);
}

// Nearest, ties to even; 80000000h (the integer indefinite) when out of range or NaN.
inline int32_t RoundToInt32(Extended value) {
  Charge(CpuOp::kFpuStoreInteger);
  return extended_backend::RoundToInt32(value);
}
// Nearest, ties to even.
inline float RoundToSingle(Extended value) {
  Charge(CpuOp::kFpuStoreSingle);
  return extended_backend::RoundToSingle(value);
}

// The upper 40 bits of the significand, plus 1 when the highest dropped bit is 1. Charged as
// the store of the extended value that the cut begins with.
inline Extended CutTo40BitSignificand(Extended value) {
  Charge(CpuOp::kFpuStoreExtended);
  return extended_backend::CutTo40BitSignificand(value);
}

// Each call is a real evaluation: never hoisted out of a loop, never merged with another.
inline Extended SineOf(Extended angle) {
  Charge(CpuOp::kFpuSine);
  return extended_backend::Sine(angle);
}
inline Extended CosineOf(Extended angle) {
  Charge(CpuOp::kFpuCosine);
  return extended_backend::Cosine(angle);
}

// The two table renderers' loads, and so the arithmetic their products, sums and roundings
// take: the extended one, or the software back end's short path where it is exact for the
// angle's two entries (soft_extended.h, with the proof). The short operations charge what the
// extended ones they stand for do, so the choice changes no result and no cycle.
struct ExtendedLoads {
  static Extended Integer(int32_t value) { return ExtendedFromInteger(value); }
  static Extended Single(float value) { return ExtendedFromSingle(value); }
};

#if ROTDEMO_HAS_X87 && !defined(ROTDEMO_SOFT_EXTENDED)
// The x87 computes these in a cycle or two: it has no need of a short path.
using ShortLoads = ExtendedLoads;
constexpr bool ShortPathHolds(float, float) { return false; }
#else
struct ShortLoads {
  static soft::ShortInteger Integer(int32_t value) {
    Charge(CpuOp::kFpuLoadInteger);
    return soft::ShortFromInteger(value);
  }
  static soft::ShortFixed Single(float value) {
    Charge(CpuOp::kFpuLoadSingle);
    return soft::ShortFromSingle(value);
  }
};

constexpr bool ShortPathHolds(float cosine, float sine) {
  return soft::IsShortEntry(cosine) && soft::IsShortEntry(sine);
}

inline soft::ShortFixed Multiply(soft::ShortInteger a, soft::ShortFixed b) {
  Charge(CpuOp::kFpuMultiply);
  return soft::Multiply(a, b);
}
inline soft::ShortFixed Add(soft::ShortFixed a, soft::ShortFixed b) {
  Charge(CpuOp::kFpuAdd);
  return soft::Add(a, b);
}
inline soft::ShortFixed Subtract(soft::ShortFixed a, soft::ShortFixed b) {
  Charge(CpuOp::kFpuSubtract);
  return soft::Subtract(a, b);
}
inline int32_t RoundToInt32(soft::ShortFixed value) {
  Charge(CpuOp::kFpuStoreInteger);
  return soft::RoundToInt32(value);
}
#endif

}  // namespace
