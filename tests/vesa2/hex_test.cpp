// Hexadecimal texts: no leading zeros, one "0" before a leading letter, always "h" at the end.
#include "vesa2/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 0Ch keeps its zero because the text must begin with a digit, while 07h becomes "7h". 9Fh and A5h
// lie on either side of that rule: 9 is a digit, A is not.
TEST(HexByte, DropsOneLeadingZeroAndGuardsALeadingLetter) {
  struct Case {
    uint8_t value;
    const char* text;
  };
  const Case cases[] = {{0x00, "0h"},  {0x07, "7h"},   {0x0C, "0Ch"},  {0x10, "10h"},
                        {0x4F, "4Fh"}, {0xA5, "0A5h"}, {0xFF, "0FFh"}, {0x9F, "9Fh"}};
  for (const Case& c : cases) {
    // Printed as int, since a uint8_t would appear as a character.
    EXPECT_EQ(HexByte(c.value), std::string(c.text)) << int{c.value};
  }
}

// 00F0h loses both zeros and gets one back before the F, "0F0h"; zeros inside the number stay, as
// in "101h".
TEST(HexWord, DropsEveryLeadingZeroButOneDigitAndGuardsALeadingLetter) {
  struct Case {
    uint16_t value;
    const char* text;
  };
  const Case cases[] = {{0x0000, "0h"},     {0x000A, "0Ah"},    {0x0013, "13h"},
                        {0x0100, "100h"},   {0x0A00, "0A00h"},  {0x8000, "8000h"},
                        {0xC000, "0C000h"}, {0xFFFF, "0FFFFh"}, {0x0101, "101h"},
                        {0x00F0, "0F0h"}};
  for (const Case& c : cases) {
    EXPECT_EQ(HexWord(c.value), std::string(c.text)) << c.value;
  }
}

}  // namespace
