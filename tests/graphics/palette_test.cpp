/*
 * Checks that SetPalette copies colour triples from memory into the VGA's DAC registers and that
 * BrightestColour finds the register with the largest component sum. Each case builds a new
 * TestMachine, fills all 256 registers with a known colour and sets the pixel mask to something
 * other than FFh, so the FFh expected afterwards must come from the function under test.
 */
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr FarPtr kTable{0x3000, 0};
constexpr DacColour kUntouched{1, 2, 3};

// 256 triples, each different from its neighbours and from kUntouched.
DacColour TableEntry(int i) {
  // Red and blue add up to 63 in every entry, while kUntouched gives 4, so no entry can pass for
  // an untouched register. Green separates entries 64 apart: 0 and 64 differ only there, 0 against
  // 16.
  return DacColour{static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 4) % 64),
                   static_cast<uint8_t>(63 - i % 64)};
}

void WriteTable() {
  uint8_t* bytes = MemoryAt(kTable, 768);
  for (int i = 0; i < 256; ++i) {
    const DacColour c = TableEntry(i);
    bytes[3 * i] = c.red;
    bytes[3 * i + 1] = c.green;
    bytes[3 * i + 2] = c.blue;
  }
}

void FillDac(Vga& vga, DacColour colour) {
  for (int i = 0; i < 256; ++i) vga.SetPaletteEntry(static_cast<uint8_t>(i), colour);
}

}  // namespace

TEST(SetPalette, LoadsConsecutiveRegistersFromTheLowByteOfFirst) {
  struct Case {
    uint16_t first;
    uint16_t count;
    uint8_t nextWriteIndex;
  };
  const Case cases[] = {
      {0, 256, 0},    // every register, in table order
      {16, 1, 17},    // register 16 alone
      {16, 0, 16},    // the mask and the index, no component
      {0x1FE, 2, 0},  // only the low byte of first: FEh and FFh
      {250, 10, 4},   // the DAC's index wraps from 255 to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
    TestMachine pc;
    Vga& vga = pc.machine().vga();
    FillDac(vga, kUntouched);
    WriteTable();
    PortOut(kDacPixelMask, 0x0F);
    SetPalette(kTable, c.first, c.count);
    EXPECT_EQ(vga.pixelMask(), 0xFF);
    EXPECT_EQ(PortIn(kDacWriteIndex), c.nextWriteIndex);
    std::vector<DacColour> expected(256, kUntouched);
    // Entry 0 of the table goes to register first, whatever first is. For 250 and 10, entries 6 to
    // 9 land in registers 0 to 3 and the write index ends at 4.
    for (int i = 0; i < c.count; ++i) expected[(c.first + i) & 0xFF] = TableEntry(i);
    for (int reg = 0; reg < 256; ++reg) {
      EXPECT_EQ(vga.palette()[reg], expected[reg]) << "register " << reg;
    }
  }
}

TEST(BrightestColour, FindsTheLargestSumWithTiesToTheLaterVisitedRegister) {
  struct Entry {
    uint8_t reg;
    DacColour colour;
  };
  struct Case {
    const char* name;
    DacColour rest;
    std::vector<Entry> set;
    uint8_t brightest;
  };
  const DacColour white{63, 63, 63};
  const DacColour grey{10, 10, 10};
  // The winners fit a visit of register 0 first and then 255 down to 1, an equal sum replacing the
  // earlier find: 1 wins when all are equal, 5 beats 0, and 7 beats 200. By sum, 63 for pure red
  // beats 60 for the grey of three 20s.
  const Case cases[] = {
      {"all registers equal", {0, 0, 0}, {}, 1},
      {"all registers equal and bright", white, {}, 1},
      {"register 0 alone brightest", grey, {{0, white}}, 0},
      {"registers 0 and 5 white", grey, {{0, white}, {5, white}}, 5},
      {"registers 7 and 200 white", grey, {{7, white}, {200, white}}, 7},
      {"registers 255 and 1 white", grey, {{255, white}, {1, white}}, 1},
      {"only the sum counts", grey, {{40, {63, 0, 0}}, {41, {20, 20, 20}}}, 40},
      {"register 255 alone brightest", grey, {{255, {0, 0, 31}}}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine pc;
    Vga& vga = pc.machine().vga();
    FillDac(vga, c.rest);
    for (const Entry& e : c.set) vga.SetPaletteEntry(e.reg, e.colour);
    const DacPalette before = vga.palette();
    PortOut(kDacPixelMask, 0x00);
    EXPECT_EQ(BrightestColour(), c.brightest);
    EXPECT_EQ(vga.pixelMask(), 0xFF);
    EXPECT_EQ(vga.palette(), before) << "reading changes no register";
  }
}
