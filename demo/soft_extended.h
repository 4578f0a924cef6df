// The extended format (64-bit significand, round to nearest with ties to even) in integer
// arithmetic: the same results as the x87's for every operation the renderers and the tables
// use, on any CPU and with any long double. The hot operations are inline; sine, cosine,
// division and the special values are in the source file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "demo/uint128.h"

namespace soft {

// The type lives in a namespace of its own, with no free functions, so that argument-dependent
// lookup never offers these operations beside the renderers' ones of the same names.
namespace format {

enum class Kind : uint8_t { kFinite, kInfinity, kNaN };

// value = significand * 2^exponent, the integer bit at bit 63; zero has significand 0. Zeros,
// infinities and NaNs have an exponent far outside the format's range (kNoExponent), so that
// the range tests of the fast paths exclude them with no test of their own. The
// sign and the kind share one 32-bit word, so that the whole fits two registers with no bytes
// to insert or extract: bit 0 is the sign, the bits above it the kind.
struct Extended {
  uint64_t significand = 0;
  int32_t exponent = 0;
  uint32_t signAndKind = 0;

  constexpr Extended() = default;
  constexpr Extended(uint64_t significandBits, int32_t exponentValue, bool negative, Kind kind)
      : significand(significandBits),
        exponent(exponentValue),
        signAndKind((negative ? 1u : 0u) | static_cast<uint32_t>(kind) << 1) {}

  constexpr bool negative() const { return (signAndKind & 1) != 0; }
  constexpr Kind kind() const { return static_cast<Kind>(signAndKind >> 1); }
};

}  // namespace format

using format::Extended;
using format::Kind;

constexpr uint64_t kHalf = uint64_t{1} << 63;
// The exponent range of the 80-bit format: value = significand * 2^exponent with the
// significand normalised, so a biased exponent of 1 to 32766 is -16445 to 16320 here.
constexpr int32_t kMinExponent = 1 - 16383 - 63;
constexpr int32_t kMaxExponent = 16383 - 63;

// std::bit_cast, which some standard libraries still lack (emscripten's in Debian 12).
template <typename To, typename From>
constexpr To BitCast(From value) {
  return __builtin_bit_cast(To, value);
}

// A finite value from its parts, the sign as the word's bit 0.
constexpr Extended WithSign(uint64_t significand, int32_t exponent, uint32_t sign) {
  Extended value;
  value.significand = significand;
  value.exponent = exponent;
  value.signAndKind = sign;
  return value;
}

// The exponent of zeros, infinities and NaNs: past any exponent of the format, and twice it
// still far from overflow.
constexpr int32_t kNoExponent = 1 << 20;

constexpr Extended Zero(bool negative) { return {0, kNoExponent, negative, Kind::kFinite}; }
constexpr Extended Infinity(bool negative) {
  return {kHalf, kNoExponent, negative, Kind::kInfinity};
}
constexpr Extended DefaultNaN() { return {kHalf | (kHalf >> 1), kNoExponent, true, Kind::kNaN}; }

// (high + low / 2^64 + a little more when sticky) * 2^exponent, high's bit 63 set, rounded to
// 64 bits. Results below the normal range, which the program never produces, become zero.
constexpr Extended Pack(bool negative, uint64_t high, uint64_t low, bool sticky, int32_t exponent) {
  const bool up = low > kHalf || (low == kHalf && (sticky || (high & 1) != 0));
  high += up ? 1 : 0;
  if (high == 0) {
    high = kHalf;
    ++exponent;
  }
  if (exponent > kMaxExponent) return Infinity(negative);
  if (exponent < kMinExponent) return Zero(negative);
  return {high, exponent, negative, Kind::kFinite};
}

constexpr int CountLeadingZeros(Uint128 value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<uint64_t>(value));
}

// magnitude * 2^exponent, magnitude nonzero, rounded to 64 bits.
constexpr Extended PackWide(bool negative, Uint128 magnitude, bool sticky, int32_t exponent) {
  const int shift = CountLeadingZeros(magnitude);
  magnitude <<= shift;
  return Pack(negative, static_cast<uint64_t>(magnitude >> 64), static_cast<uint64_t>(magnitude),
              sticky, exponent + 64 - shift);
}

// An integer times a power of two, exact when the integer has at most 64 bits.
constexpr Extended FromScaledInteger(uint64_t magnitude, int32_t exponent, bool negative) {
  if (magnitude == 0) return Zero(negative);
  return PackWide(negative, magnitude, false, exponent);
}

constexpr Extended FromInteger(int32_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  if (magnitude == 0) return Zero(negative);
  const int shift = std::countl_zero(magnitude);
  return WithSign(magnitude << shift, -shift, static_cast<uint32_t>(value) >> 31);
}

// The out-of-line operations read no memory and write none (const): so a caller's loop may keep
// its own variables in registers across their calls, which it would otherwise have to store
// and load again around each, even on paths it rarely takes. For the same reason those that
// the renderers' loops call take and give their values packed in one integer, not as an
// Extended: an aggregate argument or result is memory to the optimiser, and one in a loop,
// however rarely reached, keeps the loop's other variables in memory too (the cycle meter's
// count among them).
using Packed = Uint128;

constexpr Packed ToPacked(Extended value) {
  const uint64_t high = static_cast<uint32_t>(value.exponent) | uint64_t{value.signAndKind} << 32;
  return static_cast<Uint128>(high) << 64 | value.significand;
}

constexpr Extended FromPacked(Packed packed) {
  Extended value;
  value.significand = static_cast<uint64_t>(packed);
  value.exponent = static_cast<int32_t>(static_cast<uint32_t>(packed >> 64));
  value.signAndKind = static_cast<uint32_t>(packed >> 96);
  return value;
}

[[gnu::const]] Extended SingleNaN(uint64_t fraction, bool negative);
// Subnormals, zeros, infinities and NaNs: in the source file.
[[gnu::const]] Packed FromUnusualSingle(float value);

inline Extended FromSingle(float value) {
  const auto bits = BitCast<uint32_t>(value);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent - 1 < 0xFE) [[likely]] {
    const uint64_t fraction = bits & 0x7FFFFF;
    return WithSign((fraction | 0x800000) << 40, static_cast<int32_t>(exponent) - 190, bits >> 31);
  }
  return FromPacked(FromUnusualSingle(value));
}

constexpr Extended Negate(Extended value) {
  value.signAndKind ^= 1;
  return value;
}

// The exponent of a finite result that needs no check for overflow or for leaving the normal
// range, with a margin for the exponents an operation's fast path derives from it.
constexpr bool IsWellInRange(int32_t exponent) {
  return static_cast<uint32_t>(exponent - kMinExponent - 64) <=
         static_cast<uint32_t>(kMaxExponent - kMinExponent - 128);
}

// At most 32 significant bits, as the integers, single-precision values and their products
// have: what the fast paths below take, if their range tests pass (which excludes zeros,
// infinities and NaNs by their exponent).
constexpr bool AreShort(Extended a, Extended b) {
  return ((a.significand | b.significand) & 0xFFFFFFFF) == 0;
}

[[gnu::const]] Packed MultiplySpecial(Packed a, Packed b);
[[gnu::const]] Packed AddSpecial(Packed a, Packed b);

// Every other finite case, with 128-bit products and sums. Inline, as calls in the renderers'
// loops would cost them more in saved registers than these cost in code.
inline Extended MultiplyWide(Extended a, Extended b) {
  if (a.kind() != Kind::kFinite || b.kind() != Kind::kFinite) {
    return FromPacked(MultiplySpecial(ToPacked(a), ToPacked(b)));
  }
  const bool negative = a.negative() != b.negative();
  if (a.significand == 0 || b.significand == 0) return Zero(negative);
  const Uint128 product = static_cast<Uint128>(a.significand) * b.significand;  // [2^126, 2^128)
  const auto low = static_cast<int>(1 - (product >> 127));
  const Uint128 normalised = product << low;
  return Pack(negative, static_cast<uint64_t>(normalised >> 64), static_cast<uint64_t>(normalised),
              false, a.exponent + b.exponent + 64 - low);
}

// The magnitudes are placed at bit 62 of 128, leaving room for the carry, and the bits of the
// smaller one shifted out below bit 0 are kept as a sticky bit in bit 0: with 62 bits below
// the significand's last, that rounds exactly as the exact sum would.
inline Extended AddWide(Extended a, Extended b) {
  if (a.kind() != Kind::kFinite || b.kind() != Kind::kFinite) {
    return FromPacked(AddSpecial(ToPacked(a), ToPacked(b)));
  }
  if (b.significand == 0) return a.significand == 0 ? Zero(a.negative() && b.negative()) : a;
  if (a.significand == 0) return b;
  const bool swap =
      a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
  const Extended larger = swap ? b : a;
  const Extended smaller = swap ? a : b;
  const Uint128 large = static_cast<Uint128>(larger.significand) << 62;
  const Uint128 small = static_cast<Uint128>(smaller.significand) << 62;
  // Past 126 bits the smaller is all sticky; 127 still shifts it out whole.
  const auto shift =
      static_cast<int>(std::min<int64_t>(int64_t{larger.exponent} - smaller.exponent, 127));
  const bool sticky = (small & ((Uint128{1} << shift) - 1)) != 0;
  const Uint128 aligned = (small >> shift) | (sticky ? 1 : 0);
  const Uint128 sum = large + (larger.negative() == smaller.negative() ? aligned : 0 - aligned);
  if (sum == 0) return Zero(false);
  return PackWide(larger.negative(), sum, false, larger.exponent - 62);
}

// A product whose lower 64 bits are zero (that of two short significands, for one) is exact
// in its upper 64 and needs no rounding. Branch-free where the data decide (the product's top
// bit); zeros, infinities and NaNs fail the range test.
inline Extended Multiply(Extended a, Extended b) {
  const Uint128 product = static_cast<Uint128>(a.significand) * b.significand;
  if (static_cast<uint64_t>(product) == 0) [[likely]] {
    const auto narrow = static_cast<uint64_t>(product >> 64);  // [2^62, 2^64)
    const auto shift = static_cast<int>(1 - (narrow >> 63));
    const int32_t exponent = a.exponent + b.exponent + 64 - shift;
    if (IsWellInRange(exponent)) [[likely]] {
      return WithSign(narrow << shift, exponent, a.signAndKind ^ b.signAndKind);
    }
  }
  return MultiplyWide(a, b);
}

// The widest exponent gap the short sum takes: the smaller operand's lowest bit, 32, shifted
// right by 2 more than the gap, stays at bit 0 or above.
constexpr int32_t kShortSumGap = 30;

// Two short operands whose exponents differ by at most 30 add exactly in 64 signed bits: each
// is placed 2 bits below the top, so that the sum cannot overflow, and nothing is shifted out,
// so there is nothing to round. A sum of zero, whose sign needs the general rules, goes on.
inline Extended Add(Extended a, Extended b) {
  if (AreShort(a, b)) [[likely]] {
    const int32_t top = std::max(a.exponent, b.exponent);
    const auto aGap = static_cast<uint32_t>(top - a.exponent);
    const auto bGap = static_cast<uint32_t>(top - b.exponent);
    if ((aGap | bGap) <= kShortSumGap && IsWellInRange(top)) [[likely]] {
      const auto aPart = static_cast<int64_t>(a.significand >> (aGap + 2));
      const auto bPart = static_cast<int64_t>(b.significand >> (bGap + 2));
      // Both finite, so the sign words are the signs: b is added to a's magnitude, negated
      // when the signs differ, and the sum's sign is a's flipped by that of the result. Both
      // without a branch, as the data decide them.
      const auto differ = static_cast<int64_t>(0) - (a.signAndKind ^ b.signAndKind);
      const int64_t sum = aPart + ((bPart ^ differ) - differ);
      if (sum != 0) [[likely]] {
        const auto below = static_cast<uint64_t>(sum >> 63);
        const uint64_t magnitude = (static_cast<uint64_t>(sum) ^ below) - below;
        const int shift = std::countl_zero(magnitude);
        return WithSign(magnitude << shift, top + 2 - shift,
                        a.signAndKind ^ static_cast<uint32_t>(below & 1));
      }
    }
  }
  return AddWide(a, b);
}

inline Extended Subtract(Extended a, Extended b) { return Add(a, Negate(b)); }

[[gnu::const]] Extended Divide(Extended a, Extended b);

// significand >> shift (shift >= 1), rounded to nearest with ties to even.
constexpr uint64_t RoundShiftRight(uint64_t significand, int shift) {
  if (shift > 64) return 0;
  const uint64_t kept = shift == 64 ? 0 : significand >> shift;
  const uint64_t dropped = shift == 64 ? significand : significand << (64 - shift);
  return kept + ((dropped > kHalf || (dropped == kHalf && (kept & 1) != 0)) ? 1 : 0);
}

[[gnu::const]] int32_t RoundToInt32Wide(Packed value);

// Nearest, ties to even; 80000000h (the integer indefinite) when out of range or NaN. Values
// from 1 to below 2^30 in magnitude, most of the renderers' ones, take one shift and a
// branch-free rounding, with nothing to check against the range; those below a half are 0,
// and the rest (a half to 1 among them) take the general path.
inline int32_t RoundToInt32(Extended value) {
  const auto shift = static_cast<uint32_t>(-value.exponent);  // 34 to 63 inside
  if (shift - 34 <= 63 - 34) [[likely]] {
    const uint64_t kept = value.significand >> shift;
    const uint64_t dropped = value.significand << (64 - shift);
    // Up past the half, or at the half when the last kept bit is 1: one comparison, computed
    // rather than branched on, as the data decide it.
    const uint64_t up = dropped > kHalf - (kept & 1) ? 1 : 0;
    const auto magnitude = static_cast<uint32_t>(kept + up);  // below 2^30
    const uint32_t sign = 0u - value.signAndKind;             // finite here: the sign alone
    return static_cast<int32_t>((magnitude ^ sign) - sign);
  }
  if (value.exponent < -64) return 0;  // finite, nonzero, below a half
  return RoundToInt32Wide(ToPacked(value));
}

[[gnu::const]] float RoundToSingle(Extended value);

// The upper 40 bits of the significand, plus 1 when the highest dropped bit is 1.
constexpr Extended CutTo40BitSignificand(Extended value) {
  if (value.kind() != Kind::kFinite || value.significand == 0) return value;
  uint64_t kept = (value.significand >> 24) + ((value.significand >> 23) & 1);
  if ((kept >> 40) != 0) {
    kept >>= 1;
    ++value.exponent;
  }
  value.significand = kept << 24;
  return value;
}

// Reduced to a quarter turn exactly as the x87 back end does it, then evaluated to about 120
// bits and rounded: the same results as FSIN and FCOS on every angle the program evaluates.
Extended Sine(Extended angle);
Extended Cosine(Extended angle);

// The table renderers' short path. Their values are an integer n (a source column or row,
// |n| < 2^8), a table entry v in single precision, the product n * v, the sum or difference of
// two such products, and the rounding of a product, sum or difference to an integer. Where
// both of the angle's entries are zero or 2^-7 <= |v| < 2 (every entry but the three tiny
// ones, cos 90, sin 180 and cos 270 degrees, which take the general path), all of it is exact
// in 64-bit integers with v held as v * 2^30, and gives the extended arithmetic's results:
// - the entry: v = m * 2^(e - 23) with m < 2^24 and -7 <= e <= 0, so v * 2^30 = m * 2^(e + 7)
//   is an integer, below 2^31 in magnitude;
// - the product: n * v has at most 8 + 24 = 32 significant bits, so the extended product (64
//   bits) is n * v exactly; n * (v * 2^30) is below 2^39 in magnitude;
// - the sum: of two products, a multiple of 2^-30 below 2^10 in magnitude, so at most 40
//   significant bits: the extended sum or difference of the two exact products is exact too,
//   with nothing to round; below 2^40 here;
// - the rounding: the integer result lies below 2^10 in magnitude, far inside the 32-bit
//   range, and rounds the exact value S / 2^30 to nearest, ties to even, as FISTP does: with
//   S = q * 2^30 + r, 0 <= r < 2^30, adding 2^29 - 1 and q's lowest bit to S carries into q
//   exactly when r > 2^29, or r = 2^29 and q is odd.
// A zero product or sum has a sign in the extended format and none here; its rounding is 0
// either way.
constexpr int kShortFractionBits = 30;
constexpr int kShortIntegerBits = 8;

namespace format {

// A source column or row, |value| < 2^8.
struct ShortInteger {
  int32_t value = 0;
};

// An entry, a product or a sum, times 2^30.
struct ShortFixed {
  int64_t scaled = 0;
};

}  // namespace format

using format::ShortFixed;
using format::ShortInteger;

// Zero, or 2^-7 <= |value| < 2: an entry the short path takes.
constexpr bool IsShortEntry(float value) {
  const uint32_t exponent = (BitCast<uint32_t>(value) >> 23) & 0xFF;
  return (BitCast<uint32_t>(value) << 1) == 0 || (exponent >= 127 - 7 && exponent <= 127);
}

constexpr ShortInteger ShortFromInteger(int32_t value) { return {value}; }

// value * 2^30 for an entry that IsShortEntry takes. The single-precision unit does it in two
// instructions, exactly: the scaling by a power of two leaves the significand as it is, and
// the conversion of the integer it gives drops nothing.
static_assert(std::numeric_limits<float>::is_iec559, "IEEE 754 single precision");

inline ShortFixed ShortFromSingle(float value) { return {static_cast<int32_t>(value * 0x1p30f)}; }

constexpr ShortFixed Multiply(ShortInteger a, ShortFixed b) { return {a.value * b.scaled}; }
constexpr ShortFixed Add(ShortFixed a, ShortFixed b) { return {a.scaled + b.scaled}; }
constexpr ShortFixed Subtract(ShortFixed a, ShortFixed b) { return {a.scaled - b.scaled}; }

// Nearest, ties to even, in unsigned arithmetic, where wrapping is defined: the carry and the
// shift are those of the signed value, whose result fits 32 bits.
constexpr int32_t RoundToInt32(ShortFixed value) {
  const auto bits = static_cast<uint64_t>(value.scaled);
  const uint64_t lowestKeptBit = (bits >> kShortFractionBits) & 1;
  const uint64_t rounded = bits + ((uint64_t{1} << (kShortFractionBits - 1)) - 1) + lowestKeptBit;
  return static_cast<int32_t>(static_cast<uint32_t>(rounded >> kShortFractionBits));
}

// pi rounded to the 64-bit significand.
constexpr Extended kPi = FromScaledInteger(0xc90fdaa22168c235, -62, false);

// The 80-bit memory format: sign and biased exponent, and the significand with its integer bit.
struct Bits {
  uint16_t signAndExponent = 0;
  uint64_t significand = 0;
  bool operator==(const Bits&) const = default;
};

Bits ToBits(Extended value);
Extended FromBits(Bits bits);

}  // namespace soft
