// A real-mode far pointer: segment and offset into the PC's 1 MiB address space.
#pragma once

#include <cstdint>

// Segments are counted in paragraphs of 16 bytes.
constexpr uint32_t RoundUpToParagraph(uint32_t bytes) { return (bytes + 15u) & ~uint32_t{15}; }

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  // Linear address: segment * 16 + offset (up to 10FFEFh, the top of the high memory area).
  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }

  // The pointer moved by delta bytes within its segment (the offset wraps at 64 KiB, as on an
  // 8086).
  constexpr FarPtr Plus(uint16_t delta) const {
    return FarPtr{segment, static_cast<uint16_t>(offset + delta)};
  }

  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};
