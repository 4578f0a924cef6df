/*
 * Checks how far pointers reach the emulated memory: the bounds of MemoryAt, the byte order and
 * segment wrap of peeks and pokes, and the zeroed memory at power-on. It also checks the DataArea
 * objects, whose addresses are settled without a machine while their contents belong to whichever
 * machine is current.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/data_area.h"
#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

// Three bytes do not fill a 16-byte paragraph, so the area after this one has to be rounded up to
// a new paragraph to start at offset 0.
DataArea g_smallArea(3);
DataArea g_nextArea(40);

}  // namespace

TEST(Memory, MemoryAtChecksTheAddressSpace) {
  struct Case {
    FarPtr start;
    uint32_t length;
    bool inside;
  };
  const Case cases[] = {
      {FarPtr{0, 0}, kAddressSpaceBytes, true},
      {FarPtr{0xFFFF, 0xFFFF}, 1, true},  // the last byte of the high memory area
      {FarPtr{0xFFFF, 0xFFFF}, 2, false},
      {FarPtr{0xA000, 0}, 64000, true},
      {FarPtr{0, 1}, kAddressSpaceBytes, false},
      {FarPtr{0, 0}, 0xFFFFFFFFu, false},  // a length that would wrap a 32-bit sum
  };
  for (const Case& c : cases) {
    TestMachine test;
    if (c.inside) {
      EXPECT_NO_THROW(MemoryAt(c.start, c.length));
    } else {
      EXPECT_THROW(MemoryAt(c.start, c.length), std::out_of_range);
    }
  }
}

TEST(Memory, PeekAndPokeAreLittleEndianAndWrapInTheSegment) {
  TestMachine test;
  // 2000:0010 and 2001:0000 are both linear 0x20010, so the reads below use another segment for
  // the same bytes.
  PokeWord(FarPtr{0x2000, 0x0010}, 0xBEEF);
  EXPECT_EQ(PeekByte(FarPtr{0x2001, 0}), 0xEF);
  EXPECT_EQ(PeekByte(FarPtr{0x2001, 1}), 0xBE);
  PokeWord(FarPtr{0x3000, 0xFFFF}, 0x1234);
  EXPECT_EQ(PeekByte(FarPtr{0x3000, 0xFFFF}), 0x34);
  EXPECT_EQ(PeekByte(FarPtr{0x3000, 0x0000}), 0x12);
  EXPECT_EQ(PeekWord(FarPtr{0x3000, 0xFFFF}), 0x1234);
}

TEST(Memory, PowerOnMemoryOutsideTheScreensAndBiosAreasIsZero) {
  TestMachine test;
  // Linear 0x10000 plus 0x90000 ends at 0xA0000, where the graphics screen begins.
  const uint8_t* heap = MemoryAt(FarPtr{0x1000, 0}, 0x90000);
  EXPECT_TRUE(std::all_of(heap, heap + 0x90000, [](uint8_t b) { return b == 0; }));
}

TEST(DataAreas, AreParagraphAlignedInTheDataSegmentAndDoNotOverlap) {
  for (const DataArea* area : {&g_smallArea, &g_nextArea}) {
    EXPECT_EQ(area->Pointer().offset, 0);
    EXPECT_GE(area->Pointer().Linear(), kDataSegmentStart);
    EXPECT_LE(area->Pointer().Linear() + area->Size(), kDataSegmentEnd);
  }
  EXPECT_GE(g_nextArea.Pointer().Linear(), g_smallArea.Pointer().Linear() + 3);
}

TEST(DataAreas, HostViewIsTheCurrentMachinesMemory) {
  TestMachine test;
  g_nextArea.Host()[5] = 0x77;
  EXPECT_EQ(PeekByte(g_nextArea.Pointer().Plus(5)), 0x77);
}

TEST(DataAreas, WithoutAMachineTheHostViewIsALogicError) {
  EXPECT_THROW(g_smallArea.Host(), std::logic_error);
}
