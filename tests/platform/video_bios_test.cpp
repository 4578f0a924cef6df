/*
 * Checks INT 10h mode setting and what it leaves in screen memory, the BIOS data area, the cursor
 * registers and the palette. Most of the mode tests first dirty that state with Scribble, so that
 * a value left untouched cannot pass for one the BIOS set. Other tests cover the default palette,
 * calls the BIOS does not serve, and the mode a machine starts in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

void SetMode(uint8_t al) {
  Registers regs;
  regs.ax = MakeWord(0x00, al);
  Intr(0x10, regs);
}

// The flags are compared too, so a call that only reports an error through carry also counts as a
// change.
bool SameRegisters(const Registers& a, const Registers& b) {
  return a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx && a.si == b.si &&
         a.di == b.di && a.bp == b.bp && a.ds == b.ds && a.es == b.es && a.flags == b.flags;
}

uint8_t Bda(uint16_t offset) { return PeekByte(FarPtr{kBiosDataSegment, offset}); }

// Dirties both screens and both records of the cursor, the row and column in the BIOS data area
// and the location in the CRTC, since a mode set has to reset each of them. It writes to the
// current machine; the parameter only makes callers have one.
void Scribble(TestMachine& test) {
  std::fill_n(MemoryAt(kGraphicsScreen, kGraphicsScreenBytes), kGraphicsScreenBytes, 0x55);
  std::fill_n(MemoryAt(kTextScreen, kTextScreenBytes), kTextScreenBytes, 0x41);
  PokeByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}, 33);
  PokeByte(FarPtr{kBiosDataSegment, kBdaCursorRow}, 12);
  PortOutWord(kCrtcIndex, MakeWord(0x03, kCrtcCursorLocationHigh));
  PortOutWord(kCrtcIndex, MakeWord(0x21, kCrtcCursorLocationLow));
  (void)test;
}

}  // namespace

TEST(VideoBios, TextModeSetClearsScreenAndHomesCursor) {
  TestMachine test;
  Scribble(test);
  SetMode(0x03);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(test.TextRow(row), std::string(80, ' '));
    EXPECT_EQ(test.TextAttributes(row), std::string(80, '\x07'));
  }
  EXPECT_EQ(Bda(kBdaVideoMode), 0x03);
  EXPECT_EQ(Bda(kBdaCursorColumn), 0);
  EXPECT_EQ(Bda(kBdaCursorRow), 0);
  EXPECT_EQ(test.machine().vga().CursorLocation(), 0);
  EXPECT_EQ(test.machine().videoBios().CurrentMode(), 0x03);
}

TEST(VideoBios, GraphicsModeSetClearsScreenAndLoadsDefaultPalette) {
  TestMachine test;
  Scribble(test);
  // Entry 40 gets a colour unlike its default, so finding 63, 0, 0 afterwards proves the palette
  // was loaded again.
  PortOut(kDacWriteIndex, 40);
  for (int i = 0; i < 3; ++i) PortOut(kDacData, 1);
  SetMode(0x13);
  EXPECT_EQ(test.GraphicsScreen(), std::vector<uint8_t>(kGraphicsScreenBytes, 0));
  EXPECT_EQ(Bda(kBdaVideoMode), 0x13);
  EXPECT_EQ(Bda(kBdaCursorColumn), 0);
  EXPECT_EQ(test.machine().vga().CursorLocation(), 0);
  EXPECT_EQ(test.machine().vga().palette()[40], (DacColour{63, 0, 0}));
  EXPECT_EQ(test.machine().videoBios().CurrentMode(), 0x13);
}

TEST(VideoBios, Bit7KeepsScreenMemory) {
  TestMachine test;
  Scribble(test);
  // 0x93 is mode 0x13 with bit 7 set, and 0x83 is mode 0x03 with it. The bit is a request to keep
  // the memory, not part of the mode, so the data area shows 0x03, and the cursor is still sent
  // home.
  SetMode(0x93);
  EXPECT_EQ(test.Pixel(319, 199), 0x55);
  SetMode(0x83);
  EXPECT_EQ(test.TextRow(24), std::string(80, 'A'));
  EXPECT_EQ(Bda(kBdaVideoMode), 0x03);
  EXPECT_EQ(Bda(kBdaCursorRow), 0);
}

TEST(VideoBios, DefaultPaletteFollowsTheVgaLayout) {
  struct Case {
    uint8_t index;
    DacColour colour;
  };
  // Entries 0 to 15 are the text colours and 16 to 31 the greys. From 32 on come nine colour
  // wheels of 24 entries, three brightness levels with three saturations each: 32 + 9 x 24 = 248,
  // and the entries from there are black. The cases lie mostly at the edges of these groups.
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}}, {16, {0, 0, 0}},
      {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},   {33, {16, 0, 63}},
      {36, {63, 0, 63}},   {44, {63, 63, 0}},   {48, {0, 63, 0}},   {52, {0, 63, 63}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}},  {80, {45, 45, 63}}, {104, {0, 0, 28}},
      {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}},
      {224, {11, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultVgaPaletteEntry(c.index), c.colour) << int{c.index};
}

TEST(VideoBios, TextModeLoadsTheEgaColoursForTheAttributeColours) {
  TestMachine test;
  // The graphics palette goes in first, so the text mode has to replace it.
  SetMode(0x13);
  SetMode(0x03);
  const DacPalette& dac = test.machine().vga().palette();
  // Attribute colours 0..7 use DAC 0..5, 20, 7; 8..15 use 56..63.
  EXPECT_EQ(dac[20], (DacColour{42, 21, 0}));  // brown
  EXPECT_EQ(dac[7], (DacColour{42, 42, 42}));
  EXPECT_EQ(dac[56], (DacColour{21, 21, 21}));
  EXPECT_EQ(dac[60], (DacColour{63, 21, 21}));  // light red
  EXPECT_EQ(dac[63], (DacColour{63, 63, 63}));
  // In these entries the low three bits add 42 to red, green and blue, and the next three add 21.
  // Index 9 is binary 001001, so blue gets 42 + 21 = 63; index 20, binary 010100, gives red 42 and
  // green 21, which is brown.
  EXPECT_EQ(dac[9], (DacColour{0, 0, 63}));
}

TEST(VideoBios, UnservedFunctionsLeaveRegistersAsTheyWere) {
  struct Case {
    uint8_t vector;
    uint16_t ax;
  };
  // The calls include a mode that is not served, 0x07, and the DOS call to end a program, which
  // must come back with nothing changed.
  const Case cases[] = {
      {0x10, 0x0E41}, {0x10, 0x0007}, {0x10, 0x1234}, {0x16, 0x0500}, {0x21, 0x4C00}};
  for (const Case& c : cases) {
    TestMachine test;
    Registers regs;
    regs.ax = c.ax;
    regs.bx = 0x1111;
    regs.cx = 0x2222;
    regs.dx = 0x3333;
    regs.es = 0x4444;
    regs.flags = 0x0202;
    Registers before = regs;
    Intr(c.vector, regs);
    EXPECT_TRUE(SameRegisters(regs, before)) << std::hex << c.ax;
  }
}

TEST(VideoBios, VesaCallsWithoutVesaLeaveRegistersAsTheyWere) {
  MachineConfig config;
  config.vbe.present = false;
  TestMachine test(config);
  Registers regs;
  regs.ax = 0x4F00;
  regs.es = 0x2000;
  Registers before = regs;
  Intr(0x10, regs);
  EXPECT_TRUE(SameRegisters(regs, before));
}

TEST(VideoBios, StartsInTheConfiguredMode) {
  struct Case {
    uint16_t mode;
    uint8_t bdaMode;
  };
  // The data area has one byte for the mode, so 0x101 shows there as 0x01 while CurrentMode keeps
  // the full number.
  for (const Case& c : {Case{0x03, 0x03}, Case{0x13, 0x13}, Case{0x101, 0x01}}) {
    MachineConfig config;
    config.startMode = c.mode;
    TestMachine test(config);
    EXPECT_EQ(test.machine().videoBios().CurrentMode(), c.mode);
    EXPECT_EQ(Bda(kBdaVideoMode), c.bdaMode);
  }
}
