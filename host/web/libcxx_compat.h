// Included first in every file of the web build: the libc++ of Debian's Emscripten (3.1.6,
// LLVM 14) lacks std::bit_cast, which its compiler provides as a builtin.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
