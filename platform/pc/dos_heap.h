// The runtime's heap in conventional memory, between the data segment and the screen (1000h:0
// up to at most A000h:0). Blocks begin at paragraph boundaries (offset 0 of their segment) and
// take their size rounded up to 16 bytes, or the whole rest of the free block they are carved
// from when that is smaller; no header bytes. The bookkeeping is the emulator's own, outside
// the PC's memory.
#pragma once

#include <cstdint>
#include <map>

#include "platform/far_pointer.h"

constexpr uint32_t kHeapStart = 0x10000;
constexpr uint32_t kHeapLimit = 0xA0000;
constexpr uint32_t kMaxFreeMemory = kHeapLimit - kHeapStart;  // 589,824 bytes

class DosHeap {
 public:
  explicit DosHeap(uint32_t freeBytes);

  uint32_t FreeTotal() const;
  uint32_t LargestFree() const;
  // A block, or nothing (false) when no free block holds size bytes.
  bool Allocate(uint16_t size, FarPtr& block);
  // False when block is not an allocated block of that size.
  bool Release(FarPtr block, uint16_t size);

 private:
  std::map<uint32_t, uint32_t> free_;       // start -> length
  std::map<uint32_t, uint32_t> allocated_;  // start -> length taken
};
