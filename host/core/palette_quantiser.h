// A palette for a true-colour picture: median cut over the picture's colours in Oklab (a
// perceptual colour space, where distances follow how different colours look), each box's mean
// then refined by k-means, so that the colours go where the picture has most to show and each
// pixel takes the palette colour it looks closest to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/core/rgb.h"

// At most count colours for pixels (fewer when the pixels have fewer), in no particular order.
std::vector<Rgb> ChoosePalette(std::span<const Rgb> pixels, std::size_t count);

// Each pixel's index in palette: the colour nearest to it in Oklab (the lower index on a tie).
std::vector<uint8_t> MapToPalette(std::span<const Rgb> pixels, std::span<const Rgb> palette);

// A colour in Oklab: lightness L (0 to 1) and the two opponent axes a, b.
std::array<float, 3> Oklab(Rgb colour);
