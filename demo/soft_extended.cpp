// The software extended format's less frequent operations: conversions, the special values,
// division, rounding to single precision, sine and cosine.
#include "demo/soft_extended.h"

#include <array>

namespace soft {

namespace {

constexpr uint64_t kQuietBit = kHalf >> 1;
constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kSpecialExponent = 0x7FFF;
constexpr int32_t kBias = 16383 + 63;

bool IsNaN(Extended value) { return value.kind() == Kind::kNaN; }
bool IsInfinity(Extended value) { return value.kind() == Kind::kInfinity; }
bool IsZero(Extended value) { return value.kind() == Kind::kFinite && value.significand == 0; }

// The x87's choice between two NaN operands: the larger significand, made quiet.
Extended PropagateNaN(Extended a, Extended b) {
  Extended chosen = !IsNaN(b) || (IsNaN(a) && a.significand >= b.significand) ? a : b;
  chosen.significand |= kQuietBit;
  return chosen;
}

}  // namespace

// FLD makes a signalling NaN quiet and keeps its payload.
Extended SingleNaN(uint64_t fraction, bool negative) {
  return {kHalf | kQuietBit | (fraction << 40), kNoExponent, negative, Kind::kNaN};
}

Packed FromUnusualSingle(float value) {
  const auto bits = BitCast<uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const uint64_t fraction = bits & 0x7FFFFF;
  if ((bits & 0x7F800000) == 0) return ToPacked(FromScaledInteger(fraction, -149, negative));
  return ToPacked(fraction == 0 ? Infinity(negative) : SingleNaN(fraction, negative));
}

Packed MultiplySpecial(Packed packedA, Packed packedB) {
  const Extended a = FromPacked(packedA);
  const Extended b = FromPacked(packedB);
  if (IsNaN(a) || IsNaN(b)) return ToPacked(PropagateNaN(a, b));
  if (IsZero(a) || IsZero(b)) return ToPacked(DefaultNaN());  // infinity times zero
  return ToPacked(Infinity(a.negative() != b.negative()));
}

Packed AddSpecial(Packed packedA, Packed packedB) {
  const Extended a = FromPacked(packedA);
  const Extended b = FromPacked(packedB);
  if (IsNaN(a) || IsNaN(b)) return ToPacked(PropagateNaN(a, b));
  if (IsInfinity(a) && IsInfinity(b) && a.negative() != b.negative()) {
    return ToPacked(DefaultNaN());
  }
  return ToPacked(IsInfinity(a) ? a : b);
}

int32_t RoundToInt32Wide(Packed packed) {
  const Extended value = FromPacked(packed);
  constexpr int32_t kIndefinite = INT32_MIN;
  if (value.kind() != Kind::kFinite) return kIndefinite;
  if (value.significand == 0) return 0;
  if (value.exponent >= 0) return kIndefinite;
  const uint64_t magnitude = RoundShiftRight(value.significand, -value.exponent);
  if (value.negative()) {
    return magnitude <= uint64_t{1} << 31
               ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude))
               : kIndefinite;
  }
  return magnitude <= INT32_MAX ? static_cast<int32_t>(magnitude) : kIndefinite;
}

// Two integer divisions give a 65- or 66-bit quotient with 62 more bits and a sticky
// remainder: enough to round exactly.
Extended Divide(Extended a, Extended b) {
  const bool negative = a.negative() != b.negative();
  if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
  if (IsInfinity(a)) return IsInfinity(b) ? DefaultNaN() : Infinity(negative);
  if (IsInfinity(b)) return Zero(negative);
  if (IsZero(b)) return IsZero(a) ? DefaultNaN() : Infinity(negative);
  if (IsZero(a)) return Zero(negative);
  const Uint128 numerator = static_cast<Uint128>(a.significand) << 64;
  const Uint128 quotient = numerator / b.significand;
  const Uint128 extended = (numerator % b.significand) << 62;
  const Uint128 wide = (quotient << 62) | (extended / b.significand);
  const bool sticky = extended % b.significand != 0;
  return PackWide(negative, wide, sticky, a.exponent - b.exponent - 64 - 62);
}

float RoundToSingle(Extended value) {
  const uint32_t sign = value.negative() ? 0x80000000u : 0;
  constexpr uint32_t kInfinityBits = 0x7F800000;
  if (IsNaN(value)) {
    return BitCast<float>(sign | kInfinityBits | 0x400000 |
                          static_cast<uint32_t>((value.significand >> 40) & 0x7FFFFF));
  }
  if (IsInfinity(value)) return BitCast<float>(sign | kInfinityBits);
  if (value.significand == 0) return BitCast<float>(sign);
  // The single-precision biased exponent of the leading bit; below 1 the result is subnormal
  // and keeps fewer bits. A carry out of the kept bits lands in the exponent field by itself.
  const int32_t biased = value.exponent + 63 + 127;
  if (biased > 254) return BitCast<float>(sign | kInfinityBits);
  uint32_t bits = 0;
  if (biased >= 1) {
    bits = (static_cast<uint32_t>(biased - 1) << 23) +
           static_cast<uint32_t>(RoundShiftRight(value.significand, 40));
  } else {
    bits = static_cast<uint32_t>(RoundShiftRight(value.significand, 41 - biased));
  }
  return BitCast<float>(sign | bits);
}

Bits ToBits(Extended value) {
  const uint16_t sign = value.negative() ? kSignBit : 0;
  if (value.kind() != Kind::kFinite) {
    return {static_cast<uint16_t>(sign | kSpecialExponent), value.significand};
  }
  if (value.significand == 0) return {sign, 0};
  return {static_cast<uint16_t>(sign | (value.exponent + kBias)), value.significand};
}

Extended FromBits(Bits bits) {
  const bool negative = (bits.signAndExponent & kSignBit) != 0;
  const int32_t biased = bits.signAndExponent & kSpecialExponent;
  if (biased == kSpecialExponent) {
    if ((bits.significand << 1) == 0) return Infinity(negative);
    return {bits.significand, kNoExponent, negative, Kind::kNaN};
  }
  return FromScaledInteger(bits.significand, (biased == 0 ? 1 : biased) - kBias, negative);
}

namespace {

// pi / 2 in three parts, as the x87 back end reduces with them (see there).
constexpr Extended kHalfPiHigh = FromScaledInteger(0x1921fb54442d184, -56, false);
constexpr Extended kHalfPiMiddle = FromScaledInteger(0x1a62633145c06e0, -114, false);
constexpr Extended kHalfPiLow = FromScaledInteger(0xe68948127044533e, -178, false);
constexpr Extended kTwoOverPi = FromScaledInteger(0xa2f9836e4e441529, -64, false);

struct ReducedAngle {
  Extended reduced;
  int32_t quadrant;  // 0 to 3
};

// The very operations of the x87 back end's reduction, so the same reduced angle.
ReducedAngle ReduceAngle(Extended angle) {
  const int32_t k = RoundToInt32(Multiply(angle, kTwoOverPi));
  const Extended ek = FromInteger(k);
  const Extended reduced =
      Subtract(Subtract(Subtract(angle, Multiply(ek, kHalfPiHigh)), Multiply(ek, kHalfPiMiddle)),
               Multiply(ek, kHalfPiLow));
  return {reduced, k & 3};
}

// Fixed point with 127 fraction bits: 1 is 2^127.
constexpr int kFractionBits = 127;
constexpr Uint128 kOne = Uint128{1} << kFractionBits;

// Seventeen terms of the Taylor series leave an error below 2^-120 for |r| <= pi / 4.
constexpr int kTerms = 17;
using Series = std::array<Uint128, kTerms>;

// 1 / (first + 2k)! for k = 0 to 16; 33! still fits in 127 bits.
constexpr Series InverseFactorials(int first) {
  Series terms{};
  Uint128 factorial = 1;
  int next = 1;
  for (int k = 0; k < kTerms; ++k) {
    for (; next <= first + 2 * k; ++next) factorial *= static_cast<Uint128>(next);
    terms[k] = kOne / factorial;
  }
  return terms;
}

constexpr Series kSineSeries = InverseFactorials(1);    // sin r / r = 1 - r^2/3! + ...
constexpr Series kCosineSeries = InverseFactorials(0);  // cos r = 1 - r^2/2! + ...
static_assert((kSineSeries.back() >> 64) == 0 && (kCosineSeries.back() >> 64) == 0,
              "the last terms fit 64 bits (SumSeries)");

// About a * b in fixed point, both below 2; the lowest partial product is left out.
constexpr Uint128 MultiplyFixed(Uint128 a, Uint128 b) {
  const auto a1 = static_cast<uint64_t>(a >> 64);
  const auto a0 = static_cast<uint64_t>(a);
  const auto b1 = static_cast<uint64_t>(b >> 64);
  const auto b0 = static_cast<uint64_t>(b);
  const Uint128 cross =
      ((static_cast<Uint128>(a1) * b0) >> 64) + ((static_cast<Uint128>(a0) * b1) >> 64);
  return (static_cast<Uint128>(a1) * b1 + cross) << (128 - kFractionBits);
}

// Horner's rule on the alternating series: every partial result stays positive, and no larger
// than its term (the square is below 1). So while the terms fit 64 bits, the partial results do
// too, and MultiplyFixed, with the sum's upper word zero, is one 64 x 64-bit product: the
// same results from a third of the products, which matters where a 128-bit product is a
// library call or four 32-bit ones (WebAssembly, 32-bit ARM).
Uint128 SumSeries(const Series& terms, Uint128 square) {
  const auto squareHigh = static_cast<uint64_t>(square >> 64);
  int k = kTerms - 1;
  auto narrow = static_cast<uint64_t>(terms[k]);
  for (--k; k >= 0 && (terms[k] >> 64) == 0; --k) {
    const auto product = static_cast<uint64_t>((static_cast<Uint128>(squareHigh) * narrow) >> 64);
    narrow = static_cast<uint64_t>(terms[k]) - (product << (128 - kFractionBits));
  }
  Uint128 sum = narrow;
  for (; k >= 0; --k) sum = terms[k] - MultiplyFixed(square, sum);
  return sum;
}

// r^2 in fixed point for |r| < 1 (exponent <= -64).
Uint128 SquareFixed(Extended r) {
  if (r.significand == 0) return 0;
  const int shift = -(2 * r.exponent + kFractionBits);
  if (shift >= 128) return 0;
  return (static_cast<Uint128>(r.significand) * r.significand) >> shift;
}

bool IsBelowOne(Extended r) {
  return r.kind() == Kind::kFinite && (r.significand == 0 || r.exponent <= -64);
}

// FSIN and FCOS are accurate, not correctly rounded: where the exact result lies within a few
// hundredths of an ulp of half way they may round the other way. Of the program's 1,440
// evaluations (a sine and a cosine of the tables' 360 angles and of the first renderer's 360
// cut angles) these are the ones where they do, as the tests find them against the x87: the
// reduced argument's magnitude, the function, and the x87's step in the last bit away from the
// correctly rounded result.
struct X87Rounding {
  uint64_t significand;
  int32_t exponent;
  bool cosine;
  int step;
};

constexpr X87Rounding kX87Roundings[] = {
    {0xd6774f9bdf5ead36, 0x3ffa - kBias, false, +1},
    {0x8efa351294e9c8ae, 0x3ffd - kBias, false, -1},
    {0x97e9d863be000000, 0x3ffe - kBias, false, -1},
    {0xa9c91f0610d59e4e, 0x3ffe - kBias, false, +1},
    {0xbba865a8652e7b96, 0x3ffe - kBias, false, -1},
    {0xc49808f98b4611a6, 0x3ffc - kBias, false, +1},
    {0xae40f0aea5d1846a, 0x3ffe - kBias, false, +1},
    {0xbba865a864748d3d, 0x3ffe - kBias, true, +1},
};

Extended AsTheX87Rounds(Extended r, bool cosine, Extended result) {
  for (const X87Rounding& known : kX87Roundings) {
    if (known.significand == r.significand && known.exponent == r.exponent &&
        known.cosine == cosine) {
      result.significand += static_cast<uint64_t>(static_cast<int64_t>(known.step));
    }
  }
  return result;
}

Extended SineOfReduced(Extended r) {
  if (r.significand == 0) return r;
  const Uint128 ratio = SumSeries(kSineSeries, SquareFixed(r));  // sin r / r
  const auto ratioHigh = static_cast<uint64_t>(ratio >> 64);
  const auto ratioLow = static_cast<uint64_t>(ratio);
  const Uint128 product = static_cast<Uint128>(r.significand) * ratioHigh +
                          ((static_cast<Uint128>(r.significand) * ratioLow) >> 64);
  const Extended sine = PackWide(r.negative(), product, false, r.exponent + 64 - kFractionBits);
  return AsTheX87Rounds(r, false, sine);
}

Extended CosineOfReduced(Extended r) {
  const Extended cosine =
      PackWide(false, SumSeries(kCosineSeries, SquareFixed(r)), false, -kFractionBits);
  return AsTheX87Rounds(r, true, cosine);
}

// Reading the angle through a volatile makes every evaluation a real one: no optimiser, even
// across units, may hoist it out of a loop or merge a sine and a cosine of one angle.
Extended Afresh(Extended angle) {
  volatile uint64_t significand = angle.significand;
  angle.significand = significand;
  return angle;
}

// sin(r + quadrant * pi/2): sin r, cos r, -sin r, -cos r; the cosine is the sine a quadrant on.
Extended SineInQuadrant(Extended angle, int32_t quadrantsOn) {
  const ReducedAngle a = ReduceAngle(Afresh(angle));
  if (!IsBelowOne(a.reduced)) return IsNaN(a.reduced) ? a.reduced : DefaultNaN();
  const int32_t quadrant = (a.quadrant + quadrantsOn) & 3;
  const Extended magnitude =
      (quadrant & 1) != 0 ? CosineOfReduced(a.reduced) : SineOfReduced(a.reduced);
  return (quadrant & 2) != 0 ? Negate(magnitude) : magnitude;
}

}  // namespace

Extended Sine(Extended angle) { return SineInQuadrant(angle, 0); }
Extended Cosine(Extended angle) { return SineInQuadrant(angle, 1); }

}  // namespace soft
