#include "vesa2/hex.h"

namespace {

constexpr char HexDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

char Digit(unsigned value) { return HexDigits[value & 0x0F]; }

// A letter may not stand first: it would read as a name, not a number.
Text WithLeadingZeroBeforeLetter(Text text) {
  if (text.front() >= 'A' && text.front() <= 'F') text.insert(text.begin(), '0');
  return text;
}

}  // namespace

Text HexByte(uint8_t value) {
  Text text{Digit(value >> 4u), Digit(value), 'h'};
  // Only one zero goes: the text keeps a digit.
  if (text.front() == '0') text.erase(0, 1);
  return WithLeadingZeroBeforeLetter(text);
}

Text HexWord(uint16_t value) {
  Text text{Digit(value >> 12u), Digit(value >> 8u), Digit(value >> 4u), Digit(value), 'h'};
  while (text.front() == '0' && text.size() > 2) text.erase(0, 1);
  return WithLeadingZeroBeforeLetter(text);
}
