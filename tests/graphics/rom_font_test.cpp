/*
 * Checks the 8 by 8 ROM font along the path a program takes to it: the video interrupt answers
 * with the font's address, InitFont puts that address in RomFont, and the glyph bytes are read
 * from there. The glyph tests read through the machine's memory, so they see the bytes that a
 * program on it would see.
 */
#include "platform/pc/rom_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "graphics/font.h"
#include "platform/pc.h"
#include "platform/registers.h"
#include "tests/support/test_machine.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

Glyph GlyphAt(FarPtr font, uint8_t code) {
  const uint8_t* bytes = MemoryAt(font.Plus(static_cast<uint16_t>(code * 8)), 8);
  Glyph glyph;
  std::copy(bytes, bytes + 8, glyph.begin());
  return glyph;
}

Registers FontCall(uint8_t selector) {
  Registers regs;
  // Function 11h, subfunction 30h of the video interrupt returns font information: BH picks the
  // font, and the answer comes in ES:BP, CX and DL.
  regs.ax = 0x1130;
  regs.SetBh(selector);
  regs.SetDh(0x55);
  Intr(0x10, regs);
  return regs;
}

}  // namespace

TEST(FontInformation, EightByEightFontAnswersWithItsAddressBytesPerGlyphAndLastRow) {
  TestMachine pc;
  const Registers regs = FontCall(0x03);
  EXPECT_EQ((FarPtr{regs.es, regs.bp}), kRomFontAddress);
  EXPECT_EQ(regs.cx, 8);
  EXPECT_EQ(regs.Dl(), 24);
  EXPECT_EQ(regs.Dh(), 0x55) << "DH is not part of the answer";
  EXPECT_EQ(regs.ax, 0x1130);
}

TEST(FontInformation, OtherSelectorsPointAtTheUpperHalfOrTheWholeEightByEightFont) {
  struct Case {
    uint8_t selector;
    uint16_t offsetFromFont;
  };
  // 1,024 is 128 glyphs of 8 bytes, so that pointer starts at the glyph of code 80h. Even a
  // selector as far out as FFh gets the start of the font.
  const Case cases[] = {
      {0x00, 1024},  // the table of codes 80h to FFh
      {0x01, 0},    {0x02, 0}, {0x04, 1024}, {0x05, 0}, {0x06, 0}, {0x07, 0}, {0xFF, 0},
  };
  TestMachine pc;
  for (const Case& c : cases) {
    const Registers regs = FontCall(c.selector);
    EXPECT_EQ((FarPtr{regs.es, regs.bp}), kRomFontAddress.Plus(c.offsetFromFont))
        << "BH=" << int{c.selector};
    EXPECT_EQ(regs.cx, 8) << "BH=" << int{c.selector};
  }
}

TEST(RomFont, IsInTheVideoRomAtPowerOnAndInitFontFindsIt) {
  TestMachine pc;
  // Cleared so that an address left by an earlier test cannot make the check pass.
  RomFont = FarPtr{};
  InitFont();
  EXPECT_EQ(RomFont, kRomFontAddress);
  const uint8_t* rom = MemoryAt(RomFont, 2048);
  EXPECT_TRUE(std::equal(RomFontGlyphs().begin(), RomFontGlyphs().end(), rom));
}

TEST(RomFont, DrawsTheseGlyphsBitForBit) {
  struct Case {
    uint8_t code;
    Glyph rows;
  };
  // Rows run from top to bottom with bit 7 at the left, so 18h in the first row of A inks columns
  // 3 and 4.
  const Case cases[] = {
      {'A', {0x18, 0x18, 0x3C, 0x34, 0x7E, 0x62, 0xE3, 0x00}},
      // e, one row lower, under an acute accent
      {0x82, {0x06, 0x0C, 0x00, 0x3E, 0x7F, 0x60, 0x3E, 0x00}},
      // the corner of a single up and right line
      {0xC0, {0x10, 0x10, 0x10, 0x1F, 0x00, 0x00, 0x00, 0x00}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {0xB1, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
      // double down and right: the outer line turns at the outer corner
      {0xC9, {0x00, 0x00, 0x3F, 0x20, 0x2F, 0x28, 0x28, 0x28}},
      {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  TestMachine pc;
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphAt(kRomFontAddress, c.code), c.rows) << "code " << std::hex << int{c.code};
  }
}

TEST(RomFont, GivesEveryCodeButTheBlankOnesAGlyphOfItsOwn) {
  TestMachine pc;
  const std::set<int> blank = {0x00, 0x20, 0xFF};
  std::set<Glyph> seen;
  for (int code = 0; code < 256; ++code) {
    const Glyph glyph = GlyphAt(kRomFontAddress, static_cast<uint8_t>(code));
    const bool empty = glyph == Glyph{};
    EXPECT_EQ(empty, blank.count(code) == 1) << "code " << std::hex << code;
    // The blank codes share one empty glyph, so they stay out of the set. For the others insert
    // reports false when an earlier code already has the same eight bytes.
    if (!empty) {
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << std::hex << code;
    }
  }
}
