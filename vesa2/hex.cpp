#include "vesa2/hex.h"

Text HexByte(uint8_t value) {
  (void)value;
  return {};
}
Text HexWord(uint16_t value) {
  (void)value;
  return {};
}
