// Unit-level variables that BIOS calls or port string operations reach by far pointer live in
// the program's data segment, inside the emulated PC's memory, like every other program's
// variables on a real PC. A DataArea reserves such a variable once, when the program is loaded
// (static initialisation), at a paragraph-aligned place of its own; the memory is zero when
// the machine starts.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"

class DataArea {
 public:
  explicit DataArea(uint16_t size);

  FarPtr Pointer() const { return pointer_; }
  uint16_t Size() const { return size_; }
  // The area in the current machine's memory.
  uint8_t* Host() const;

 private:
  FarPtr pointer_;
  uint16_t size_;
};

// The data segment's span in the address space (the heap begins above it).
constexpr uint32_t kDataSegmentStart = 0x06000;
constexpr uint32_t kDataSegmentEnd = 0x10000;

// The first byte above the areas reserved so far (the data segment's bytes from here on are
// never used).
uint32_t DataAreasEnd();
