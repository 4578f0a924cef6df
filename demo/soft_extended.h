// The extended format (64-bit significand, round to nearest with ties to even) in integer
// arithmetic: the same results as the x87's for every operation the renderers and the tables
// use, on any CPU and with any long double. The hot operations are inline; sine, cosine,
// division and the special values are in the source file.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace soft {

__extension__ using Uint128 = unsigned __int128;

// The type lives in a namespace of its own, with no functions, so that argument-dependent
// lookup never offers these operations beside the renderers' ones of the same names.
namespace format {

enum class Kind : uint8_t { kFinite, kInfinity, kNaN };

// value = significand * 2^exponent, the integer bit at bit 63; zero has significand 0.
struct Extended {
  uint64_t significand = 0;
  int32_t exponent = 0;
  bool negative = false;
  Kind kind = Kind::kFinite;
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

constexpr Extended Zero(bool negative) { return {0, 0, negative, Kind::kFinite}; }
constexpr Extended Infinity(bool negative) { return {kHalf, 0, negative, Kind::kInfinity}; }
constexpr Extended DefaultNaN() { return {kHalf | (kHalf >> 1), 0, true, Kind::kNaN}; }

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
  const auto wide = static_cast<int64_t>(value);
  const bool negative = wide < 0;
  return FromScaledInteger(static_cast<uint64_t>(negative ? -wide : wide), 0, negative);
}

Extended SingleNaN(uint64_t fraction, bool negative);

constexpr Extended FromSingle(float value) {
  const auto bits = BitCast<uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const auto exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
  const uint64_t fraction = bits & 0x7FFFFF;
  if (exponent == 0xFF) return fraction == 0 ? Infinity(negative) : SingleNaN(fraction, negative);
  if (exponent == 0) return FromScaledInteger(fraction, -149, negative);
  return {(fraction | 0x800000) << 40, exponent - 190, negative, Kind::kFinite};
}

constexpr Extended Negate(Extended value) {
  value.negative = !value.negative;
  return value;
}

Extended MultiplySpecial(Extended a, Extended b);

// Branch-free where the data decide (the product's top bit), so that the renderers' inner
// loops do not stall on guesses.
constexpr Extended Multiply(Extended a, Extended b) {
  if (a.kind != Kind::kFinite || b.kind != Kind::kFinite) return MultiplySpecial(a, b);
  const bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) return Zero(negative);
  if (((a.significand | b.significand) & 0xFFFFFFFF) == 0) {
    // Two significands of at most 32 bits (integers, single-precision values): the product
    // is exact in 64 bits and needs no rounding.
    const uint64_t narrow = (a.significand >> 32) * (b.significand >> 32);  // [2^62, 2^64)
    const auto shift = static_cast<int>(1 - (narrow >> 63));
    return Pack(negative, narrow << shift, 0, false, a.exponent + b.exponent + 64 - shift);
  }
  const Uint128 product = static_cast<Uint128>(a.significand) * b.significand;  // [2^126, 2^128)
  const auto low = static_cast<int>(1 - (product >> 127));
  const Uint128 normalised = product << low;
  return Pack(negative, static_cast<uint64_t>(normalised >> 64), static_cast<uint64_t>(normalised),
              false, a.exponent + b.exponent + 64 - low);
}

Extended AddSpecial(Extended a, Extended b);

// The magnitudes are placed at bit 62 of 128, leaving room for the carry, and the bits of the
// smaller one shifted out below bit 0 are kept as a sticky bit in bit 0: with 62 bits below
// the significand's last, that rounds exactly as the exact sum would.
constexpr Extended Add(Extended a, Extended b) {
  if (a.kind != Kind::kFinite || b.kind != Kind::kFinite) return AddSpecial(a, b);
  if (b.significand == 0) return a.significand == 0 ? Zero(a.negative && b.negative) : a;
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
  const Uint128 sum = large + (larger.negative == smaller.negative ? aligned : 0 - aligned);
  if (sum == 0) return Zero(false);
  return PackWide(larger.negative, sum, false, larger.exponent - 62);
}

constexpr Extended Subtract(Extended a, Extended b) { return Add(a, Negate(b)); }

Extended Divide(Extended a, Extended b);

// significand >> shift (shift >= 1), rounded to nearest with ties to even.
constexpr uint64_t RoundShiftRight(uint64_t significand, int shift) {
  if (shift > 64) return 0;
  const uint64_t kept = shift == 64 ? 0 : significand >> shift;
  const uint64_t dropped = shift == 64 ? significand : significand << (64 - shift);
  return kept + ((dropped > kHalf || (dropped == kHalf && (kept & 1) != 0)) ? 1 : 0);
}

// Nearest, ties to even; 80000000h (the integer indefinite) when out of range or NaN.
constexpr int32_t RoundToInt32(Extended value) {
  constexpr int32_t kIndefinite = INT32_MIN;
  if (value.kind != Kind::kFinite) return kIndefinite;
  if (value.significand == 0) return 0;
  if (value.exponent >= 0) return kIndefinite;
  const uint64_t magnitude = RoundShiftRight(value.significand, -value.exponent);
  if (value.negative) {
    return magnitude <= uint64_t{1} << 31
               ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude))
               : kIndefinite;
  }
  return magnitude <= INT32_MAX ? static_cast<int32_t>(magnitude) : kIndefinite;
}

float RoundToSingle(Extended value);

// The upper 40 bits of the significand, plus 1 when the highest dropped bit is 1.
constexpr Extended CutTo40BitSignificand(Extended value) {
  if (value.kind != Kind::kFinite || value.significand == 0) return value;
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
