// The emulated PC's memory: the 1 MiB real-mode address space and the high memory area above
// it (what FFFFh:FFFFh can reach), as one flat array of bytes, zero at power-on.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/far_pointer.h"

constexpr uint32_t kAddressSpaceBytes = 0x10FFF0;

class Memory {
 public:
  Memory();

  // Host view of [linear, linear + length); throws std::out_of_range outside the address space.
  uint8_t* At(uint32_t linear, uint32_t length);
  const uint8_t* At(uint32_t linear, uint32_t length) const;
  uint8_t* At(FarPtr start, uint32_t length) { return At(start.Linear(), length); }

  uint8_t Byte(uint32_t linear) const;
  uint16_t Word(uint32_t linear) const;  // little-endian
  void SetByte(uint32_t linear, uint8_t value);
  void SetWord(uint32_t linear, uint16_t value);

 private:
  std::vector<uint8_t> bytes_;
};
