// Data areas are laid out one after another, each at a paragraph boundary, as the program's
// units are initialised. The bump pointer is a function-local static so that areas defined in
// any translation unit's static initialisation see it already set.
#include "platform/data_area.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pc/machine.h"

namespace {

uint32_t& NextFreeLinear() {
  static uint32_t next = kDataSegmentStart;
  return next;
}

}  // namespace

DataArea::DataArea(uint16_t size) : size_(size) {
  uint32_t& next = NextFreeLinear();
  uint32_t start = next;
  if (start + size > kDataSegmentEnd) {
    std::fprintf(stderr, "fatal: the program's data areas exceed the data segment (%u bytes)\n",
                 static_cast<unsigned>(kDataSegmentEnd - kDataSegmentStart));
    std::abort();
  }
  pointer_ = FarPtr{static_cast<uint16_t>(start >> 4), 0};
  next = RoundUpToParagraph(start + size);
}

uint32_t DataAreasEnd() { return NextFreeLinear(); }

uint8_t* DataArea::Host() const { return CurrentMachine().memory().At(pointer_, size_); }
