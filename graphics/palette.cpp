#include "graphics/palette.h"

void SetPalette(FarPtr data, uint16_t first, uint16_t count) {
  (void)data;
  (void)first;
  (void)count;
}
uint8_t BrightestColour() { return 0; }
