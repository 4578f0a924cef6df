/*
 * Checks the emulated DOS heap through GetMem, FreeMem, MemAvail and MaxAvail. Each test first
 * sets up a machine with a chosen amount of free memory, because those calls name no machine and
 * work on the current one. Calls expected to fail go through Run, which gives the runtime error
 * code.
 */
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/test_machine.h"

namespace {

MachineConfig WithFreeMemory(uint32_t bytes) {
  MachineConfig config;
  config.freeMemoryBytes = bytes;
  return config;
}

}  // namespace

TEST(Heap, BlocksStartAtParagraphsAndRoundUpToSixteen) {
  // The blocks take 16, 32 and 16 bytes, 64 in all, so the third starts three paragraphs after the
  // first.
  TestMachine test(WithFreeMemory(1000));
  FarPtr a = GetMem(1);
  FarPtr b = GetMem(17);
  FarPtr c = GetMem(16);
  EXPECT_EQ(a, (FarPtr{0x1000, 0}));
  EXPECT_EQ(b, (FarPtr{0x1001, 0}));
  EXPECT_EQ(c, (FarPtr{0x1003, 0}));
  EXPECT_EQ(MemAvail(), 1000u - 64u);
}

TEST(Heap, ExactFitsLeaveNothingFree) {
  TestMachine test(WithFreeMemory(74000));
  GetMem(64000);
  GetMem(10000);
  EXPECT_EQ(MemAvail(), 0u);
  EXPECT_EQ(MaxAvail(), 0u);
}

TEST(Heap, WholeFreeMemoryIsAlwaysAllocatable) {
  // None of these sizes is a multiple of 16, so rounding up must not refuse the last partial
  // paragraph: 17 bytes would otherwise need 32.
  for (uint32_t free : {1u, 15u, 17u, 1001u, 65535u}) {
    TestMachine test(WithFreeMemory(free));
    GetMem(static_cast<uint16_t>(MemAvail()));
    EXPECT_EQ(MemAvail(), 0u) << free;
  }
}

TEST(Heap, ReleasedNeighboursMerge) {
  TestMachine test(WithFreeMemory(48));
  FarPtr a = GetMem(16);
  FarPtr b = GetMem(16);
  FarPtr c = GetMem(16);
  FreeMem(a, 16);
  FreeMem(c, 16);
  EXPECT_EQ(MemAvail(), 32u);
  EXPECT_EQ(MaxAvail(), 16u);
  // The middle block touches both holes, so its release must join on both sides: 16 + 16 + 16 =
  // 48.
  FreeMem(b, 16);
  EXPECT_EQ(MaxAvail(), 48u);
  EXPECT_EQ(GetMem(48), a);
}

TEST(Heap, FragmentedTotalPassesButLargestBlockFailsWith203) {
  TestMachine test(WithFreeMemory(30000));
  FarPtr first = GetMem(10000);
  GetMem(10000);
  FarPtr third = GetMem(10000);
  FreeMem(first, 10000);
  FreeMem(third, 10000);
  // 20000 bytes are free, but in two holes of 10000 kept apart by the second block.
  ASSERT_GE(MemAvail(), 15000u);
  EXPECT_EQ(MaxAvail(), 10000u);
  EXPECT_EQ(test.Run([] { GetMem(15000); }), 203);
  EXPECT_EQ(test.standardOutput(), "Runtime error 203.\r\n");
}

TEST(Heap, ReleaseThatMatchesNoAllocationFailsWith204) {
  struct Case {
    const char* what;
    FarPtr block;
    uint16_t size;
  };
  // The heap's 4096 bytes are 100h paragraphs, so 1100h lies just past its end; sizes 200 and 64
  // round to 208 and 64, not 112.
  const Case cases[] = {
      {"never allocated", FarPtr{0x1100, 0}, 16},
      {"wrong size", FarPtr{0x1000, 0}, 200},
      {"smaller size", FarPtr{0x1000, 0}, 64},
  };
  for (const Case& c : cases) {
    TestMachine test(WithFreeMemory(4096));
    GetMem(100);  // 112 bytes at 1000h:0
    EXPECT_EQ(test.Run([&] { FreeMem(c.block, c.size); }), 204) << c.what;
    EXPECT_EQ(test.standardOutput(), "Runtime error 204.\r\n") << c.what;
  }
}

TEST(Heap, DoubleReleaseFailsWith204) {
  TestMachine test(WithFreeMemory(4096));
  FarPtr block = GetMem(100);
  FreeMem(block, 100);
  EXPECT_EQ(test.Run([&] { FreeMem(block, 100); }), 204);
}

TEST(Heap, ZeroSizeTakesNothing) {
  TestMachine test(WithFreeMemory(64));
  EXPECT_EQ(GetMem(0), FarPtr{});
  EXPECT_EQ(MemAvail(), 64u);
}

TEST(Heap, FreeMemoryAboveTheScreenIsRefused) {
  EXPECT_THROW(Machine{WithFreeMemory(kMaxFreeMemory + 1)}, std::invalid_argument);
  Machine largest(WithFreeMemory(kMaxFreeMemory));
  EXPECT_EQ(largest.heap().FreeTotal(), kMaxFreeMemory);
}
