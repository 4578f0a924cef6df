// A colour of 8 bits a channel, as pictures and their palettes hold it.
#pragma once

#include <cstdint>

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
