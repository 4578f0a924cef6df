// The software extended arithmetic against the x87 itself, bit for bit: every angle the
// program evaluates, and random operands (halfway cases, carries out of the significand,
// both signs) for every operation. Elsewhere, the software results that must be exact.
#include "demo/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "demo/rotation.h"

namespace {

constexpr int kRandomCasesPerOperation = 1 << 18;

// The software back end's own cases, valid on every CPU.
TEST(SoftExtendedTest, TheSpecialAnglesAndRoundingsAreExact) {
  const soft::Extended one = soft::FromInteger(1);
  EXPECT_EQ(soft::ToBits(soft::Cosine(soft::FromInteger(0))), soft::ToBits(one));
  EXPECT_EQ(soft::ToBits(soft::Sine(soft::FromInteger(0))), soft::ToBits(soft::FromInteger(0)));
  const soft::Extended half = soft::Divide(one, soft::FromInteger(2));
  const soft::Extended threeHalves = soft::Divide(soft::FromInteger(3), soft::FromInteger(2));
  EXPECT_EQ(soft::RoundToInt32(half), 0);
  EXPECT_EQ(soft::RoundToInt32(threeHalves), 2);
  EXPECT_EQ(soft::RoundToInt32(soft::Negate(threeHalves)), -2);
  EXPECT_EQ(soft::RoundToInt32(soft::FromInteger(INT32_MIN)), INT32_MIN);
  EXPECT_EQ(soft::RoundToInt32(soft::Multiply(soft::FromInteger(INT32_MAX), soft::FromInteger(2))),
            INT32_MIN);
  EXPECT_EQ(soft::RoundToInt32(soft::FromSingle(std::numeric_limits<float>::quiet_NaN())),
            INT32_MIN);
  EXPECT_EQ(soft::RoundToSingle(soft::FromSingle(0.1f)), 0.1f);
}

#if defined(__SIZEOF_INT128__)

__extension__ using Builtin128 = unsigned __int128;

soft::TwoWords TwoWordsOf(Builtin128 value) {
  return {static_cast<uint64_t>(value >> 64), static_cast<uint64_t>(value)};
}

// The two-word integer of 32-bit targets against the compiler's own, operation by operation, on
// operands of every width (a random word cut to a random number of bits, in either half).
TEST(SoftExtendedTest, TwoWordIntegersCalculateAsTheBuiltinOnes) {
  std::mt19937_64 random(20261226);
  const auto operand = [&random]() {
    const Builtin128 value =
        (static_cast<Builtin128>(random()) << 64 | random()) >> (random() % 128);
    return value << (random() % 2 == 0 ? 0 : random() % 64);
  };
  for (int i = 0; i < kRandomCasesPerOperation; ++i) {
    const Builtin128 a = operand();
    const Builtin128 b = operand() | 1;  // a divisor
    const int shift = static_cast<int>(random() % 128);
    const soft::TwoWords wa = TwoWordsOf(a);
    const soft::TwoWords wb = TwoWordsOf(b);
    ASSERT_EQ(wa + wb, TwoWordsOf(a + b)) << i;
    ASSERT_EQ(wa - wb, TwoWordsOf(a - b)) << i;
    ASSERT_EQ(wa * wb, TwoWordsOf(a * b)) << i;
    ASSERT_EQ(wa / wb, TwoWordsOf(a / b)) << i;
    ASSERT_EQ(wa % wb, TwoWordsOf(a % b)) << i;
    ASSERT_EQ(wa << shift, TwoWordsOf(a << shift)) << i;
    ASSERT_EQ(wa >> shift, TwoWordsOf(a >> shift)) << i;
    ASSERT_EQ(wa | wb, TwoWordsOf(a | b)) << i;
    ASSERT_EQ(wa & wb, TwoWordsOf(a & b)) << i;
    ASSERT_EQ(wa < wb, a < b) << i;
    ASSERT_EQ(static_cast<uint32_t>(wa), static_cast<uint32_t>(a)) << i;
    const auto word = static_cast<uint64_t>(b);
    ASSERT_EQ(soft::TwoWords(static_cast<uint64_t>(a)) * word,
              TwoWordsOf(static_cast<Builtin128>(static_cast<uint64_t>(a)) * word))
        << i;
  }
}

#endif

// The exact value of a short-path result, in the extended format.
soft::Extended ValueOf(soft::ShortFixed value) {
  const bool negative = value.scaled < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(value.scaled) : static_cast<uint64_t>(value.scaled);
  return soft::FromScaledInteger(magnitude, -soft::kShortFractionBits, negative);
}

// The same value, a zero's sign aside (the short path has none; a rounding ignores it).
bool SameValue(soft::Extended general, soft::ShortFixed fast) {
  if (general.kind() == soft::Kind::kFinite && general.significand == 0) return fast.scaled == 0;
  return soft::ToBits(general) == soft::ToBits(ValueOf(fast));
}

// The table renderers' values both ways at every angle the short path takes: the products of
// every column and row with both entries, their roundings, and the sum and the difference of
// every pixel and their roundings. The angles it leaves to the general path are the three whose
// entry is too small for it.
TEST(SoftExtendedTest, TheShortPathGivesTheGeneralPathsValuesAtEveryAngleAndPixel) {
  BuildTrigTables();
  std::vector<int> generalAngles;
  int mismatches = 0;
  const auto expect = [&mismatches](bool same, const char* what, int angle, int x, int y) {
    if (!same && ++mismatches <= 10)
      ADD_FAILURE() << what << " at " << angle << ": " << x << ", " << y;
  };
  for (int angle = 0; angle < kTrigTableEntries; ++angle) {
    const float entries[] = {CosTable[angle], SinTable[angle]};
    if (!soft::IsShortEntry(entries[0]) || !soft::IsShortEntry(entries[1])) {
      generalAngles.push_back(angle);
      continue;
    }
    // products[e][n]: n times entry e, both ways
    soft::Extended general[2][kSourceSide];
    soft::ShortFixed fast[2][kSourceSide];
    for (int e = 0; e < 2; ++e) {
      for (int n = 0; n < kSourceSide; ++n) {
        general[e][n] = soft::Multiply(soft::FromInteger(n), soft::FromSingle(entries[e]));
        fast[e][n] = soft::Multiply(soft::ShortFromInteger(n), soft::ShortFromSingle(entries[e]));
        expect(SameValue(general[e][n], fast[e][n]), "product", angle, n, e);
        expect(soft::RoundToInt32(general[e][n]) == soft::RoundToInt32(fast[e][n]),
               "product's rounding", angle, n, e);
      }
    }
    for (int y = 0; y < kSourceSide; ++y) {
      for (int x = 0; x < kSourceSide; ++x) {
        // x c - y s and x s + y c
        const soft::Extended generalColumn = soft::Subtract(general[0][x], general[1][y]);
        const soft::ShortFixed fastColumn = soft::Subtract(fast[0][x], fast[1][y]);
        const soft::Extended generalRow = soft::Add(general[1][x], general[0][y]);
        const soft::ShortFixed fastRow = soft::Add(fast[1][x], fast[0][y]);
        expect(SameValue(generalColumn, fastColumn), "difference", angle, x, y);
        expect(SameValue(generalRow, fastRow), "sum", angle, x, y);
        expect(soft::RoundToInt32(generalColumn) == soft::RoundToInt32(fastColumn),
               "difference's rounding", angle, x, y);
        expect(soft::RoundToInt32(generalRow) == soft::RoundToInt32(fastRow), "sum's rounding",
               angle, x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(generalAngles, (std::vector<int>{90, 180, 270}));
}

#if ROTDEMO_HAS_X87

soft::Bits BitsOf(long double value) {
  soft::Bits bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.signAndExponent, reinterpret_cast<const char*>(&value) + 8,
              sizeof bits.signAndExponent);
  return bits;
}

long double X87Of(soft::Bits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.signAndExponent,
              sizeof bits.signAndExponent);
  return value;
}

// Under the scope the x87 divides with a 64-bit significand and rounds to nearest, ties to
// even, whatever precision and rounding its caller set; the caller's word comes back after.
TEST(X87ExtendedTest, ThePrecisionScopeComputesInFullAndToNearestWhateverTheCallerSet) {
  const uint16_t initial = x87::ControlWord();
  const uint16_t settings[] = {0x0000, 0x0200, 0x0700, 0x0B00,
                               0x0F00};  // 24, 53 bits; down, up, chop
  for (const uint16_t setting : settings) {
    const auto callers = static_cast<uint16_t>((initial & ~x87::kPrecisionAndRounding) | setting);
    x87::SetControlWord(callers);
    {
      const x87::ExtendedPrecisionScope precision;
      volatile long double one = 1;  // read at run time, not folded by the compiler
      volatile long double three = 3;
      const long double third = x87::Divide(one, three);
      const long double twoThirds = x87::Divide(one + one, three);
      volatile long double oneAndAHalf = 1.5L;
      EXPECT_EQ(BitsOf(third), BitsOf(1.0L / 3.0L)) << setting;
      EXPECT_EQ(BitsOf(twoThirds), BitsOf(2.0L / 3.0L)) << setting;
      EXPECT_EQ(x87::RoundToInt32(oneAndAHalf), 2) << setting;
      EXPECT_EQ(x87::RoundToInt32(-oneAndAHalf), -2) << setting;
    }
    const uint16_t after = x87::ControlWord();
    x87::SetControlWord(initial);
    EXPECT_EQ(after, callers) << setting;
  }
}

// One value in both back ends.
struct Operand {
  long double x87;
  soft::Extended soft;
};

Operand OperandOf(soft::Bits bits) { return {X87Of(bits), soft::FromBits(bits)}; }
Operand OperandOf(int32_t value) { return {x87::FromInteger(value), soft::FromInteger(value)}; }

void ExpectSame(long double x87Result, soft::Extended softResult, const char* what, int index) {
  const soft::Bits expected = BitsOf(x87Result);
  const soft::Bits actual = soft::ToBits(softResult);
  ASSERT_EQ(actual.signAndExponent, expected.signAndExponent) << what << " " << index;
  ASSERT_EQ(actual.significand, expected.significand) << what << " " << index;
}

Operand DegreesToRadians(int degrees) {
  return {
      x87::Divide(x87::Multiply(x87::FromInteger(degrees), x87::kPi), x87::FromInteger(180)),
      soft::Divide(soft::Multiply(soft::FromInteger(degrees), soft::kPi), soft::FromInteger(180))};
}

// The 360 angles of the tables, their sines and cosines, and the 720 entries in single
// precision.
TEST(SoftExtendedTest, TheTablesAnglesSinesAndCosinesAreTheX87Ones) {
  for (int i = 0; i < 360; ++i) {
    const Operand angle = DegreesToRadians(i);
    ExpectSame(angle.x87, angle.soft, "angle", i);
    const long double x87Cosine = x87::Cosine(angle.x87);
    const long double x87Sine = x87::Sine(angle.x87);
    ExpectSame(x87Cosine, soft::Cosine(angle.soft), "cosine", i);
    ExpectSame(x87Sine, soft::Sine(angle.soft), "sine", i);
    EXPECT_EQ(std::bit_cast<uint32_t>(soft::RoundToSingle(soft::Cosine(angle.soft))),
              std::bit_cast<uint32_t>(x87::RoundToSingle(x87Cosine)));
    EXPECT_EQ(std::bit_cast<uint32_t>(soft::RoundToSingle(soft::Sine(angle.soft))),
              std::bit_cast<uint32_t>(x87::RoundToSingle(x87Sine)));
  }
}

// The first renderer's 360 angles after the cut to 40 bits, and their sines and cosines.
TEST(SoftExtendedTest, TheCutAnglesSinesAndCosinesAreTheX87Ones) {
  for (int i = 0; i < 360; ++i) {
    const Operand angle = DegreesToRadians(i);
    const long double x87Cut = x87::CutTo40BitSignificand(angle.x87);
    const soft::Extended softCut = soft::CutTo40BitSignificand(angle.soft);
    ExpectSame(x87Cut, softCut, "cut angle", i);
    ExpectSame(x87::Cosine(x87Cut), soft::Cosine(softCut), "cosine", i);
    ExpectSame(x87::Sine(x87Cut), soft::Sine(softCut), "sine", i);
  }
}

// Random operands of the kinds that find rounding faults: any significand; a sparse one
// (a few bits set, so that products and sums fall exactly half way); all ones below a random
// bit (so that rounding carries out of the significand); and the program's own integers and
// single-precision values.
class OperandSource {
 public:
  explicit OperandSource(int exponentSpread) : spread_(exponentSpread) {}

  soft::Bits Next() {
    const uint64_t sign = random_() & 1;
    const auto exponent = static_cast<uint16_t>(16383 + Within(-spread_, spread_));
    uint64_t significand = random_();
    switch (random_() % 4) {
      case 0:
        break;
      case 1:
        significand &= random_() & random_() & random_();
        break;
      case 2:
        significand = ~uint64_t{0} >> (random_() % 64) << (random_() % 2);
        break;
      default:
        significand = (significand >> (random_() % 64)) << (random_() % 64);
        break;
    }
    significand |= uint64_t{1} << 63;
    return {static_cast<uint16_t>(sign << 15 | exponent), significand};
  }

  int Within(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<uint64_t>(high - low + 1));
  }
  uint64_t Raw() { return random_(); }

 private:
  std::mt19937_64 random_{20260512};
  int spread_;
};

constexpr int kRandomCases = 1 << 20;

struct BinaryOperation {
  const char* name;
  long double (*x87)(long double, long double);
  soft::Extended (*soft)(soft::Extended, soft::Extended);
  int exponentSpread;
};

TEST(SoftExtendedTest, RandomProductsSumsDifferencesAndQuotientsAreTheX87Ones) {
  const BinaryOperation operations[] = {
      {"multiply", x87::Multiply, soft::Multiply, 4000},
      {"add", x87::Add, soft::Add, 40},
      {"subtract", x87::Subtract, soft::Subtract, 40},
      {"divide", x87::Divide, soft::Divide, 4000},
  };
  for (const BinaryOperation& operation : operations) {
    OperandSource source(operation.exponentSpread);
    for (int i = 0; i < kRandomCases; ++i) {
      const Operand a = OperandOf(source.Next());
      const Operand b = OperandOf(source.Next());
      ExpectSame(operation.x87(a.x87, b.x87), operation.soft(a.soft, b.soft), operation.name, i);
    }
  }
}

TEST(SoftExtendedTest, ZerosAndWideExponentGapsAddAsOnTheX87) {
  const Operand zero = OperandOf(0);
  const Operand negativeZero = {-0.0L, soft::Negate(soft::FromInteger(0))};
  OperandSource source(100);
  for (int i = 0; i < kRandomCases / 16; ++i) {
    const Operand a = OperandOf(source.Next());
    const Operand b = OperandOf(source.Next());
    ExpectSame(a.x87 - a.x87, soft::Subtract(a.soft, a.soft), "x - x", i);
    ExpectSame(a.x87 + zero.x87, soft::Add(a.soft, zero.soft), "x + 0", i);
    ExpectSame(a.x87 * negativeZero.x87, soft::Multiply(a.soft, negativeZero.soft), "x * -0", i);
    ExpectSame(a.x87 + b.x87, soft::Add(a.soft, b.soft), "wide add", i);
  }
  ExpectSame(zero.x87 + negativeZero.x87, soft::Add(zero.soft, negativeZero.soft), "0 + -0", 0);
  ExpectSame(negativeZero.x87 + negativeZero.x87, soft::Add(negativeZero.soft, negativeZero.soft),
             "-0 + -0", 0);
}

// Values around the halves and around the ends of the 32-bit range, and beyond it.
TEST(SoftExtendedTest, RandomRoundingsToInt32AreTheX87Ones) {
  OperandSource source(40);
  for (int i = 0; i < kRandomCases; ++i) {
    Operand value = OperandOf(source.Next());
    if (i % 2 == 0) {
      // n + 1/2 and its neighbours, for n anywhere in the range and past its ends
      const auto n = static_cast<int32_t>(source.Raw());
      const Operand half = {0.5L, soft::Divide(soft::FromInteger(1), soft::FromInteger(2))};
      const Operand whole = OperandOf(n);
      const Operand sign = OperandOf(i % 4 == 0 ? 1 : -1);
      value = {x87::Multiply(x87::Add(whole.x87, half.x87), sign.x87),
               soft::Multiply(soft::Add(whole.soft, half.soft), sign.soft)};
    }
    ASSERT_EQ(soft::RoundToInt32(value.soft), x87::RoundToInt32(value.x87)) << i;
  }
}

TEST(SoftExtendedTest, RandomRoundingsToSingleAndCutsAreTheX87Ones) {
  OperandSource source(160);
  for (int i = 0; i < kRandomCases; ++i) {
    const Operand value = OperandOf(source.Next());
    ASSERT_EQ(std::bit_cast<uint32_t>(soft::RoundToSingle(value.soft)),
              std::bit_cast<uint32_t>(x87::RoundToSingle(value.x87)))
        << i;
    ExpectSame(x87::CutTo40BitSignificand(value.x87), soft::CutTo40BitSignificand(value.soft),
               "cut", i);
  }
}

// Every single-precision bit pattern class (normal, subnormal, zero, infinity, NaN) and
// integers of every size convert exactly.
TEST(SoftExtendedTest, RandomConversionsAreTheX87Ones) {
  OperandSource source(0);
  for (int i = 0; i < kRandomCases; ++i) {
    const uint64_t raw = source.Raw();
    const auto single = std::bit_cast<float>(static_cast<uint32_t>(raw));
    ExpectSame(x87::FromSingle(single), soft::FromSingle(single), "single", i);
    const auto integer = static_cast<int32_t>(raw >> 32) >> (raw % 32);
    ExpectSame(x87::FromInteger(integer), soft::FromInteger(integer), "integer", i);
  }
  for (const int32_t edge : {0, 1, -1, INT32_MAX, INT32_MIN}) {
    ExpectSame(x87::FromInteger(edge), soft::FromInteger(edge), "integer", edge);
  }
}

// The renderers' own sums: products of 8-bit integers and single-precision values of both
// signs, their exponents close (where the sums are exact in 64 bits) and far apart (where they
// are not), each sum and difference rounded to an integer as well.
TEST(SoftExtendedTest, SumsOfIntegerTimesSingleProductsAreTheX87Ones) {
  OperandSource source(0);
  const auto product = [&source]() {
    const Operand integer = OperandOf(source.Within(-255, 255));
    const auto bits = static_cast<uint32_t>(source.Raw() & 0x807FFFFF) |
                      static_cast<uint32_t>(source.Within(127 - 40, 127 + 2)) << 23;
    const auto single = std::bit_cast<float>(bits);
    const Operand factor = {x87::FromSingle(single), soft::FromSingle(single)};
    return Operand{x87::Multiply(integer.x87, factor.x87),
                   soft::Multiply(integer.soft, factor.soft)};
  };
  for (int i = 0; i < kRandomCases; ++i) {
    const Operand a = product();
    const Operand b = product();
    const long double x87Sum = x87::Add(a.x87, b.x87);
    const long double x87Difference = x87::Subtract(a.x87, b.x87);
    ExpectSame(x87Sum, soft::Add(a.soft, b.soft), "sum", i);
    ExpectSame(x87Difference, soft::Subtract(a.soft, b.soft), "difference", i);
    ASSERT_EQ(soft::RoundToInt32(soft::Add(a.soft, b.soft)), x87::RoundToInt32(x87Sum)) << i;
    ASSERT_EQ(soft::RoundToInt32(soft::Subtract(a.soft, b.soft)), x87::RoundToInt32(x87Difference))
        << i;
  }
}

#endif

}  // namespace
