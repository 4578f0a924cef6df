#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/pc.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/pc/memory.h"
#include "tests/support/test_machine.h"

TEST(KeyboardBuffer, ReadsKeystrokesInTheOrderTyped) {
  TestMachine test;
  KeyboardBios& bios = test.machine().keyboardBios();
  ASSERT_TRUE(bios.Type('a', 0x1E));
  ASSERT_TRUE(bios.Type('b', 0x30));
  ASSERT_TRUE(bios.Type('\r', 0x1C));
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ReadKey(), '\r');
  EXPECT_FALSE(KeyWaiting());
}

TEST(KeyboardBuffer, HoldsFifteenKeystrokesAndLosesTheSixteenth) {
  TestMachine test;
  KeyboardBios& bios = test.machine().keyboardBios();
  // Go round the ring once first, so that the full ring wraps.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(bios.Type('x', 0x2D));
    ReadKey();
  }
  for (int i = 0; i < kKeyboardBufferCapacity; ++i) {
    EXPECT_TRUE(bios.Type(static_cast<uint8_t>('A' + i), static_cast<uint8_t>(i))) << i;
  }
  EXPECT_FALSE(bios.Type('!', 0x02));
  ASSERT_EQ(bios.Waiting().size(), 15u);
  for (int i = 0; i < kKeyboardBufferCapacity; ++i) EXPECT_EQ(ReadKey(), 'A' + i);
  EXPECT_FALSE(KeyWaiting());
}

TEST(KeyboardBuffer, ReadKeyGivesCharacterOrScanCodeWithBit7) {
  struct Case {
    uint8_t character;
    uint8_t scan;
    uint8_t expected;
  };
  const Case cases[] = {
      {'q', 0x10, 'q'},   {0x00, 0x48, 0xC8},  // up arrow
      {0x00, 0x3B, 0xBB},                      // F1
      {0xE0, 0x48, 0xC8},  // grey up arrow: INT 16h 00h gives it as the keypad's
      {0x1B, 0x01, 0x1B},  // Escape
  };
  for (const Case& c : cases) {
    TestMachine test;
    test.machine().keyboardBios().Type(c.character, c.scan);
    EXPECT_EQ(ReadKey(), c.expected) << int{c.scan};
  }
}

TEST(KeyboardBios, KeyCheckLeavesTheKeystrokeQueued) {
  TestMachine test;
  test.machine().keyboardBios().Type('z', 0x2C);
  Registers regs;
  regs.ax = 0x0100;
  Intr(0x16, regs);
  EXPECT_FALSE(regs.ZeroFlag());
  EXPECT_EQ(regs.ax, 0x2C7A);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(test.machine().keyboardBios().Waiting(),
            (std::vector<std::pair<uint8_t, uint8_t>>{{'z', 0x2C}}));
}

TEST(KeyboardBios, KeyCheckOnEmptyBufferSetsZeroFlagAndKeepsAx) {
  TestMachine test;
  Registers regs;
  regs.ax = 0x0100;
  Intr(0x16, regs);
  EXPECT_TRUE(regs.ZeroFlag());
  EXPECT_EQ(regs.ax, 0x0100);
}

TEST(KeyboardBios, KeyReadWaitsRetraceByRetraceForAKey) {
  TestMachine test;
  test.TypeAtRetrace(30, 0x00, 0x50);
  Registers regs;
  regs.ax = 0x0000;
  Intr(0x16, regs);
  EXPECT_EQ(regs.ax, 0x5000);
  EXPECT_EQ(test.machine().clock().NowNs(), RetraceStartNs(30));
  EXPECT_FALSE(KeyWaiting());
}

TEST(KeyboardBios, RingBoundsStandInTheBiosDataArea) {
  TestMachine test;
  auto bda = [](uint16_t offset) { return PeekWord(FarPtr{kBiosDataSegment, offset}); };
  EXPECT_EQ(bda(0x80), kBdaKeyboardStart);
  EXPECT_EQ(bda(0x82), kBdaKeyboardEnd);
  EXPECT_EQ(bda(kBdaKeyboardHead), kBdaKeyboardStart);
  test.machine().keyboardBios().Type('k', 0x25);
  EXPECT_EQ(bda(kBdaKeyboardStart), 0x256B);
  EXPECT_EQ(bda(kBdaKeyboardTail), kBdaKeyboardStart + 2);
}

// Functions 00h and 01h are the 84-key keyboard's: the enhanced keyboard's own keystrokes are
// dropped on the way, its grey keys given as the old ones, as an AT BIOS for it does.
TEST(KeyboardBios, OldFunctionsDropTheEnhancedKeyboardsOwnKeystrokes) {
  TestMachine test;
  KeyboardBios& bios = test.machine().keyboardBios();
  bios.Type(0x00, 0x85);  // F11
  bios.Type(0xE0, 0x48);  // grey Up
  bios.Type(0x00, 0x86);  // F12
  bios.Type(0xE0, 0x8D);  // grey Ctrl+Up
  bios.Type(0x0D, 0xE0);  // keypad Enter
  bios.Type('/', 0xE0);   // keypad slash
  bios.Type(0x00, 0x84);  // Ctrl+PgUp, the last 84-key code
  bios.Type(0x00, 0x86);  // F12, left last
  Registers regs;
  regs.ax = 0x0100;
  Intr(0x16, regs);
  EXPECT_FALSE(regs.ZeroFlag());
  EXPECT_EQ(regs.ax, 0x4800);
  EXPECT_EQ(bios.Waiting().size(), 7u);  // F11 is gone, grey Up still queued
  const uint16_t expected[] = {0x4800, 0x1C0D, 0x352F, 0x8400};
  for (const uint16_t keystroke : expected) {
    regs.ax = 0x0000;
    Intr(0x16, regs);
    EXPECT_EQ(regs.ax, keystroke);
  }
  EXPECT_EQ(bios.Waiting().size(), 1u);
  regs.ax = 0x0100;
  Intr(0x16, regs);
  EXPECT_TRUE(regs.ZeroFlag());
  EXPECT_EQ(regs.ax, 0x0100);
  EXPECT_TRUE(bios.Waiting().empty());
}

// What a front end asks before it keeps a key from its own system: whether the old functions
// can give it at all.
TEST(KeyboardBios, TellsTheKeystrokesOnlyTheEnhancedFunctionsGive) {
  struct Case {
    uint8_t character, scan;
    bool enhancedOnly;
  };
  const Case cases[] = {
      {0x00, 0x85, true},  {0x00, 0x86, true},
      {0x00, 0x88, true},  // F11, F12, Shift+F12
      {0xE0, 0x8D, true},  {0x00, 0x84, false},
      {0x20, 0x39, false},  // grey Ctrl+Up, Ctrl+PgUp, Space
      {0xE0, 0x48, false}, {0x0D, 0xE0, false},
      {0x00, 0x3B, false},  // grey Up, keypad Enter, F1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnlyEnhancedFunctionsGive(c.character, c.scan), c.enhancedOnly)
        << std::hex << int{c.character} << " " << int{c.scan};
  }
}

// The keyboard BIOS needs only memory and a way to idle: a key read on an empty ring idles until
// a keystroke comes, here typed by the third idle.
TEST(KeyboardBios, RunsAloneOnMemoryIdlingUntilAKeystrokeComes) {
  Memory memory;
  KeyboardBios* bios = nullptr;
  int idles = 0;
  KeyboardBios alone(memory, [&] {
    if (++idles == 3) bios->Type('x', 0x2D);
  });
  bios = &alone;
  alone.Reset();
  Registers regs;
  regs.ax = 0x0000;
  alone.Interrupt(regs);
  EXPECT_EQ(regs.ax, 0x2D78);
  EXPECT_EQ(idles, 3);
  EXPECT_EQ(memory.Word(BiosDataLinear(kBdaKeyboardHead)), kBdaKeyboardStart + 2);
}
