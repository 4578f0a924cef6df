// The emulated VESA BIOS extension: controller information and the mode list in memory, mode
// information, the current mode, the window positions, and the status of every call.
#include "platform/pc/vbe_bios.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/data_area.h"
#include "platform/pc.h"
#include "platform/pc/dos_heap.h"
#include "platform/pc/rom_font.h"
#include "platform/registers.h"
#include "tests/support/test_machine.h"
#include "tests/vesa2/vesa_fixture.h"

namespace {

constexpr FarPtr kBlock{0x2000, 0x0010};  // where the tests ask the BIOS to write

// Issues INT 10h with ES:DI at kBlock, so the readers below find whatever the call wrote. In the
// returned AX, a low byte of 4F means the function is supported; the high byte is 00 for success,
// 01 for failure and 03 for a call invalid in the current mode.
Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.es = kBlock.segment;
  regs.di = kBlock.offset;
  Intr(0x10, regs);
  return regs;
}

uint8_t Byte(uint16_t offset) { return PeekByte(kBlock.Plus(offset)); }
uint16_t Word(uint16_t offset) { return PeekWord(kBlock.Plus(offset)); }
// The low word comes first: words 0x0000 and 0xE000 give 0xE0000000. The high word is widened
// before the shift, since as a promoted int it could overflow into the sign bit.
uint32_t DoubleWord(uint16_t offset) {
  return Word(offset) | uint32_t{Word(static_cast<uint16_t>(offset + 2))} << 16;
}
// A far pointer lies in memory with its offset first and its segment two bytes later.
FarPtr Pointer(uint16_t offset) {
  return FarPtr{Word(static_cast<uint16_t>(offset + 2)), Word(offset)};
}

std::string StringAt(FarPtr address) {
  std::string text;
  for (uint8_t c; (c = PeekByte(address)) != 0; address = address.Plus(1)) text += char(c);
  return text;
}

// Collects mode numbers up to the 0xFFFF that ends the list, which is not returned. The terminator
// must lie at an even distance within the segment: offset wraps from 65534 to 0 and the loop has
// no other end.
std::vector<uint16_t> ListAt(FarPtr list) {
  std::vector<uint16_t> numbers;
  for (uint16_t offset = 0;; offset += 2) {
    const uint16_t number = PeekWord(list.Plus(offset));
    if (number == 0xFFFF) return numbers;
    numbers.push_back(number);
  }
}

TEST(VbeBios, ControllerInformationDescribesTheBiosAndItsModeList) {
  TestMachine test(VesaConfig({Mode(0x101, 640, 480, 8), Mode(0x150, 320, 200, 8)}, 3, 0x0102));
  const Registers regs = Call(0x4F00);
  EXPECT_EQ(regs.ax, 0x004F);
  EXPECT_EQ(std::string({char(Byte(0)), char(Byte(1)), char(Byte(2)), char(Byte(3))}), "VESA");
  EXPECT_EQ(Word(4), 0x0102);
  EXPECT_FALSE(StringAt(Pointer(6)).empty());
  EXPECT_EQ(Word(18), 64);  // 4 MiB in 64 KB blocks
  const FarPtr list = Pointer(14);
  EXPECT_EQ(ListAt(list), (std::vector<uint16_t>{0x101, 0x150}));
  // In the video ROM, clear of the font.
  EXPECT_EQ(list.segment, 0xC000);
  EXPECT_GE(list.Linear(), kRomFontAddress.Linear() + 2048);
  // A version 1.2 BIOS has no fields from offset 20 on, so the rest of the 256 bytes must read as
  // zero.
  for (uint16_t offset = 20; offset < 256; ++offset) EXPECT_EQ(Byte(offset), 0) << offset;
}

TEST(VbeBios, Vbe2FieldsOnlyWhenAskedOfAVersion2Bios) {
  struct Case {
    uint16_t version;
    bool asked;
    bool filled;
  };
  // Both conditions are needed: a BIOS of version 2 or later, and "VBE2" in the block before the
  // call. The last two cases each lack one of them.
  for (const Case& c : {Case{0x0200, true, true}, Case{0x0300, true, true},
                        Case{0x0200, false, false}, Case{0x0102, true, false}}) {
    TestMachine test(VesaConfig(DefaultVbeModes(), 3, c.version));
    if (c.asked) {
      for (uint16_t i = 0; i < 4; ++i) PokeByte(kBlock.Plus(i), uint8_t("VBE2"[i]));
    }
    PokeByte(kBlock.Plus(300), 0xAA);  // beyond the 256 bytes of a VBE 1.x block
    EXPECT_EQ(Call(0x4F00).ax, 0x004F);
    EXPECT_EQ(Byte(0), 'V');
    EXPECT_EQ(Word(20) != 0, c.filled) << c.version;  // OemSoftwareRev
    EXPECT_EQ(Word(24) == 0xC000, c.filled);          // OemVendorNamePtr's segment
    // The longer reply overwrites this byte with zero; the short one must stop before it and leave
    // the caller's 0xAA.
    EXPECT_EQ(Byte(300), c.filled ? 0x00 : 0xAA);
    if (c.filled) {
      EXPECT_FALSE(StringAt(Pointer(26)).empty());
    }
  }
}

TEST(VbeBios, LongListLiesInUpperMemoryFromOffsetZero) {
  // The numbers take 32761 x 2 = 65522 bytes and the terminator two more, 12 short of a full
  // segment. Such a list fits in one segment only when it starts near offset 0, so it cannot
  // follow the font in the video ROM.
  std::vector<VbeModeEntry> modes(32761, Mode(0x101, 640, 480, 8));
  TestMachine test(VesaConfig(modes));
  Call(0x4F00);
  const FarPtr list = Pointer(14);
  EXPECT_EQ(list, (FarPtr{0xD000, 0}));
  EXPECT_GE(list.Linear(), kHeapLimit);  // clear of the heap and the data segment
  EXPECT_EQ(PeekWord(list.Plus(65520)), 0x101);
  EXPECT_EQ(PeekWord(list.Plus(65522)), 0xFFFF);
}

TEST(VbeBios, DefaultListHoldsASupported320x200x8Mode) {
  bool found = false;
  for (const VbeModeEntry& mode : DefaultVbeModes()) {
    // One mode has to meet all the conditions at once; several modes that each meet some of them
    // do not count.
    found |= mode.width == 320 && mode.height == 200 && mode.bitsPerPixel == 8 && mode.supported &&
             !mode.infoFails;
  }
  EXPECT_TRUE(found);
  TestMachine test;
  Call(0x4F00);
  EXPECT_EQ(ListAt(Pointer(14)).size(), DefaultVbeModes().size());
}

TEST(VbeBios, ModeInformationHasTheFieldsOfEachKindOfMode) {
  struct Case {
    uint16_t number;
    uint16_t bytesPerScanLine;
    uint8_t planes;
    uint8_t memoryModel;
    uint8_t imagePages;
    uint8_t redMaskSize;
  };
  // The image page field is the number of whole screens less one. For 0x101, 4194304 / (640 x 480)
  // is 13.6, so 13 screens and the value 12; for the planar 0x102, 100 x 600 x 4 planes is 240000
  // bytes, so 17 screens and the value 16.
  const Case cases[] = {
      {0x101, 640, 1, 4, 12, 0},  // 640 x 480 x 8: 13 screens in 4 MiB
      {0x102, 100, 4, 3, 16, 0},  // 800 x 600 x 4, planar: 100 bytes a plane
      {0x10D, 640, 1, 6, 31, 5},  // 320 x 200 x 15, direct colour 5:5:5
      {0x118, 3072, 1, 6, 0, 8},  // 1024 x 768 x 24: one screen
      {0x150, 320, 1, 4, 64, 0},  // 320 x 200 x 8
  };
  TestMachine test;
  for (const Case& c : cases) {
    // The filler shows which bytes the BIOS wrote: the zeros expected at offsets 3 and 255 cannot
    // be left over from fresh memory.
    for (uint16_t i = 0; i < 256; ++i) PokeByte(kBlock.Plus(i), 0xEE);
    EXPECT_EQ(Call(0x4F01, 0, c.number).ax, 0x004F);
    EXPECT_EQ(Word(0), 0x009F) << c.number;  // supported, colour graphics, linear buffer
    EXPECT_EQ(Byte(2), 0x07);                // window A: exists, readable, writeable
    EXPECT_EQ(Byte(3), 0x00);
    EXPECT_EQ(Word(4), 64);
    EXPECT_EQ(Word(6), 64);
    EXPECT_EQ(Word(8), 0xA000);
    EXPECT_EQ(Word(16), c.bytesPerScanLine) << c.number;
    EXPECT_EQ(Byte(24), c.planes);
    EXPECT_EQ(Byte(26), 1);  // NumberOfBanks as the BIOS reports it
    EXPECT_EQ(Byte(27), c.memoryModel);
    EXPECT_EQ(Byte(29), c.imagePages) << c.number;
    EXPECT_EQ(Byte(31), c.redMaskSize);
    EXPECT_EQ(DoubleWord(40), 0xE0000000u);
    EXPECT_EQ(Byte(255), 0);
  }
  Call(0x4F01, 0, 0x118);
  EXPECT_EQ(Word(18), 1024);
  EXPECT_EQ(Word(20), 768);
  EXPECT_EQ(Byte(25), 24);
}

TEST(VbeBios, ModeInformationFollowsTheEntry) {
  VbeModeEntry custom = Mode(0x120, 320, 200, 8);
  // Bit 0 says the window exists, bit 1 that it can be read and bit 2 that it can be written, so
  // window A here is read-only and window B write-only.
  custom.winAAttributes = 0x03;
  custom.winBAttributes = 0x05;
  custom.winGranularityKb = 4;
  // These values differ from what the size alone would give, 320 bytes a line and 53 extra pages
  // even at 384 bytes a line, so finding them in the block proves they came from the entry.
  custom.bytesPerScanLine = 384;
  custom.imagePages = 3;
  VbeModeEntry unsupported = Mode(0x121, 320, 200, 8);
  unsupported.supported = false;
  TestMachine test(VesaConfig({custom, unsupported}, 3, 0x0102));
  Call(0x4F01, 0, 0x120);
  EXPECT_EQ(Word(0), 0x001F);  // VBE 1.2: no linear frame buffer
  EXPECT_EQ(Byte(2), 0x03);
  EXPECT_EQ(Byte(3), 0x05);
  EXPECT_EQ(Word(4), 4);
  // Window B exists in this mode, so its segment is filled in too, and it is the same as window
  // A's.
  EXPECT_EQ(Word(10), 0xA000);
  EXPECT_EQ(Word(16), 384);
  EXPECT_EQ(Byte(29), 3);
  EXPECT_EQ(DoubleWord(40), 0u);
  Call(0x4F01, 0, 0x121);
  EXPECT_EQ(Word(0) & 1, 0);
}

TEST(VbeBios, ModeInformationFailsForAFailingOrUnlistedMode) {
  VbeModeEntry failing = Mode(0x101, 640, 480, 8);
  failing.infoFails = true;
  TestMachine test(VesaConfig({failing}));
  // The first number is listed but set to fail; the other two are not in the list, and 0x13 is a
  // plain BIOS mode.
  for (const uint16_t number : std::initializer_list<uint16_t>{0x101, 0x105, 0x13}) {
    PokeByte(kBlock, 0xEE);
    EXPECT_EQ(Call(0x4F01, 0, number).ax, 0x014F) << number;
    EXPECT_EQ(Byte(0), 0xEE);  // the block is left alone
  }
}

TEST(VbeBios, UnansweredModeLeavesAxAndTheBlockAsTheyWere) {
  VbeModeEntry unanswered = Mode(0x101, 640, 480, 8);
  unanswered.infoUnanswered = true;
  TestMachine test(VesaConfig({unanswered}));
  PokeByte(kBlock, 0xEE);
  // AX still holds the function number, so its low byte is 01 rather than 4F and a caller can tell
  // that nothing answered.
  EXPECT_EQ(Call(0x4F01, 0, 0x101).ax, 0x4F01);
  EXPECT_EQ(Byte(0), 0xEE);
}

TEST(VbeBios, CurrentModeIsTheModeTheMachineShows) {
  struct Case {
    uint16_t startMode;
    uint16_t reported;
  };
  // In 0x4101, bit 14 marks mode 0x101 as set with the linear frame buffer, and the report keeps
  // that bit.
  for (const Case& c :
       {Case{0x03, 0x03}, Case{0x13, 0x13}, Case{0x101, 0x101}, Case{0x4101, 0x4101}}) {
    TestMachine test(VesaConfig(DefaultVbeModes(), c.startMode));
    const Registers regs = Call(0x4F03);
    EXPECT_EQ(regs.ax, 0x004F);
    EXPECT_EQ(regs.bx, c.reported);
  }
  TestMachine test(VesaConfig(DefaultVbeModes(), 0x101));
  // A mode set through the ordinary function 00h must show in the VESA answer as well.
  Call(0x0013);
  EXPECT_EQ(Call(0x4F03).bx, 0x13);
}

TEST(VbeBios, WindowPositionsAreKeptPerWindowInAVesaMode) {
  VbeModeEntry dual = Mode(0x120, 640, 480, 8);
  dual.winAAttributes = 0x03;
  dual.winBAttributes = 0x05;
  dual.winGranularityKb = 4;
  TestMachine test(VesaConfig({dual}, 0x120));
  // BH selects the action, 0 to set and 1 to get, and BL the window. The 0x7777 passed in DX shows
  // that a get replaces DX instead of leaving it.
  EXPECT_EQ(Call(0x4F05, 0x0100, 0, 0x7777).dx, 0);  // positions start at 0
  // Positions count in granules of 4 KB, so 0x0123 is 291 x 4 = 1164 KB, well inside the 4 MiB.
  // Each window gets its own value so that mixing them up would show.
  EXPECT_EQ(Call(0x4F05, 0x0000, 0, 0x0123).ax, 0x004F);
  EXPECT_EQ(Call(0x4F05, 0x0001, 0, 0x0045).ax, 0x004F);
  Registers a = Call(0x4F05, 0x0100);
  EXPECT_EQ(a.ax, 0x004F);
  EXPECT_EQ(a.dx, 0x0123);
  EXPECT_EQ(Call(0x4F05, 0x0101).dx, 0x0045);
}

TEST(VbeBios, WindowCallsFailOutsideTheirLimits) {
  struct Case {
    uint16_t bx;
    uint16_t dx;
    uint16_t ax;
  };
  // With 64 KB granules, position 63 starts at 4032 KB and its window ends exactly at 4096 KB, the
  // end of the memory; position 64 would start there.
  const Case cases[] = {
      {0x0001, 0, 0x014F},   // window B does not exist
      {0x0002, 0, 0x014F},   // no window C
      {0x0000, 64, 0x014F},  // 64 x 64 KB lies past the 4 MiB
      {0x0000, 63, 0x004F},  // the last 64 KB
      {0x0200, 0, 0x014F},   // no subfunction 02h
  };
  TestMachine test(VesaConfig({Mode(0x101, 640, 480, 8)}, 0x101));
  for (const Case& c : cases) EXPECT_EQ(Call(0x4F05, c.bx, 0, c.dx).ax, c.ax) << c.bx << c.dx;
}

TEST(VbeBios, WindowCallsAreInvalidInABiosMode) {
  for (const uint16_t mode : std::initializer_list<uint16_t>{0x03, 0x13}) {
    TestMachine test(VesaConfig(DefaultVbeModes(), mode));
    EXPECT_EQ(Call(0x4F05, 0x0100, 0, 0x1234).ax, 0x034F);
  }
}

TEST(VbeBios, UnsupportedFunctionsLeaveAxAsItWas) {
  TestMachine test;
  // The mode number goes in BX, so 4F02h is refused even for 0x101, which the default list holds.
  for (const uint16_t ax : std::initializer_list<uint16_t>{0x4F02, 0x4F04, 0x4F06, 0x4F09})
    EXPECT_EQ(Call(ax, 0x101).ax, ax);
}

}  // namespace
