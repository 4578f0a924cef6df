// The 128-bit unsigned integer of the software extended arithmetic: the compiler's own where the
// processor multiplies 64 x 64 bits into 128 (64-bit targets), else two 64-bit words with the
// operations the arithmetic uses, the products made from 32-bit halves and the quotients bit by
// bit: on 32-bit targets, such as 32-bit ARM, and in WebAssembly, whose compiler has a 128-bit
// type but makes each of its products a library call with the result through memory (the
// first renderer took 1.8 times as long with it). Both wrap modulo 2^128 alike.
// ROTDEMO_TWO_WORD_UINT128 chooses the two words anywhere, so that a 64-bit host can test them.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace soft {

// The words' own namespace, so that argument-dependent lookup finds its operators and nothing
// else of the arithmetic.
namespace wide {

class TwoWords {
 public:
  constexpr TwoWords() = default;
  constexpr TwoWords(uint64_t low) : low_(low) {}  // NOLINT: converts as the builtin type does
  constexpr TwoWords(uint64_t high, uint64_t low) : high_(high), low_(low) {}

  // The lower 64 bits, or fewer, as the builtin type's conversions give them.
  template <std::integral Integer>
  constexpr explicit operator Integer() const {
    return static_cast<Integer>(low_);
  }
  constexpr uint64_t high() const { return high_; }
  constexpr uint64_t low() const { return low_; }

  friend constexpr bool operator==(TwoWords, TwoWords) = default;
  friend constexpr std::strong_ordering operator<=>(TwoWords a, TwoWords b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  friend constexpr TwoWords operator+(TwoWords a, TwoWords b) {
    const uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low};
  }
  friend constexpr TwoWords operator-(TwoWords a, TwoWords b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_};
  }
  friend constexpr TwoWords operator|(TwoWords a, TwoWords b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  friend constexpr TwoWords operator&(TwoWords a, TwoWords b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }

  // Shifts of 128 or more leave nothing, where the builtin type's are undefined.
  friend constexpr TwoWords operator<<(TwoWords a, int shift) {
    if (shift >= 128) return {};
    if (shift >= 64) return {a.low_ << (shift - 64), 0};
    if (shift == 0) return a;
    return {a.high_ << shift | a.low_ >> (64 - shift), a.low_ << shift};
  }
  friend constexpr TwoWords operator>>(TwoWords a, int shift) {
    if (shift >= 128) return {};
    if (shift >= 64) return {0, a.high_ >> (shift - 64)};
    if (shift == 0) return a;
    return {a.high_ >> shift, a.low_ >> shift | a.high_ << (64 - shift)};
  }

  // The lower 128 bits of the product.
  friend constexpr TwoWords operator*(TwoWords a, TwoWords b) {
    const TwoWords low = WordProduct(a.low_, b.low_);
    return {low.high_ + a.high_ * b.low_ + a.low_ * b.high_, low.low_};
  }

  constexpr TwoWords& operator<<=(int shift) { return *this = *this << shift; }
  constexpr TwoWords& operator*=(TwoWords b) { return *this = *this * b; }

 private:
  // a * b in full, from four products of 32-bit halves.
  static constexpr TwoWords WordProduct(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFF;
    const uint64_t a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFF;
    const uint64_t b1 = b >> 32;
    const uint64_t low = a0 * b0;
    const uint64_t middle = a1 * b0 + (low >> 32);  // below 2^64
    const uint64_t other = a0 * b1 + (middle & 0xFFFFFFFF);
    return {a1 * b1 + (middle >> 32) + (other >> 32), other << 32 | (low & 0xFFFFFFFF)};
  }

  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

struct Division {
  TwoWords quotient;
  TwoWords remainder;
};

// Long division, one bit of the quotient a step from a's highest set bit down (b nonzero).
constexpr Division DivideWithRemainder(TwoWords a, TwoWords b) {
  const int bits =
      a.high() != 0 ? 128 - std::countl_zero(a.high()) : 64 - std::countl_zero(a.low());
  Division result;
  for (int bit = bits - 1; bit >= 0; --bit) {
    result.remainder = result.remainder << 1 | ((a >> bit).low() & 1);
    result.quotient <<= 1;
    if (result.remainder >= b) {
      result.remainder = result.remainder - b;
      result.quotient = result.quotient | 1;
    }
  }
  return result;
}

constexpr TwoWords operator/(TwoWords a, TwoWords b) { return DivideWithRemainder(a, b).quotient; }
constexpr TwoWords operator%(TwoWords a, TwoWords b) { return DivideWithRemainder(a, b).remainder; }

}  // namespace wide

using wide::TwoWords;

#if defined(__SIZEOF_INT128__) && !defined(__wasm__) && !defined(ROTDEMO_TWO_WORD_UINT128)
__extension__ using Uint128 = unsigned __int128;
#else
using Uint128 = TwoWords;
#endif

}  // namespace soft
