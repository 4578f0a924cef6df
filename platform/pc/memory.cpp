// One flat byte array for the real-mode address space and the high memory area; every access
// is bounds-checked so that a stray far pointer is a clear fault rather than a host overrun.
#include "platform/pc/memory.h"

#include <stdexcept>
#include <string>

namespace {

void CheckRange(uint32_t linear, uint32_t length) {
  if (uint64_t{linear} + length > kAddressSpaceBytes) {
    throw std::out_of_range("memory access outside the address space: " + std::to_string(linear) +
                            " + " + std::to_string(length));
  }
}

}  // namespace

Memory::Memory() : bytes_(kAddressSpaceBytes, 0) {}

uint8_t* Memory::At(uint32_t linear, uint32_t length) {
  CheckRange(linear, length);
  return bytes_.data() + linear;
}

const uint8_t* Memory::At(uint32_t linear, uint32_t length) const {
  CheckRange(linear, length);
  return bytes_.data() + linear;
}

uint8_t Memory::Byte(uint32_t linear) const { return *At(linear, 1); }

uint16_t Memory::Word(uint32_t linear) const {
  const uint8_t* p = At(linear, 2);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Memory::SetByte(uint32_t linear, uint8_t value) { *At(linear, 1) = value; }

void Memory::SetWord(uint32_t linear, uint16_t value) {
  uint8_t* p = At(linear, 2);
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>(value >> 8);
}
