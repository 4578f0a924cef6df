// An animated GIF (GIF89a) written part by part as a run goes, to any byte sink: the logical
// screen with its global palette, the loop extension, then images (each a rectangle of the
// screen drawn over what was shown, with its delay and, where it differs, its own palette), then
// the trailer. Pixels are 8-bit palette indices, compressed with the format's LZW
// (of the smaller of two ways, see PutLzw). No library:
// the same writer serves every front end, the page's WebAssembly build included, which has no
// giflib.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "host/core/rgb.h"

using GifPalette = std::array<Rgb, 256>;

struct GifImageArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class GifEncoder {
 public:
  // Takes each piece of the file as it is made.
  using Sink = std::function<void(std::span<const uint8_t>)>;
  explicit GifEncoder(Sink sink) : sink_(std::move(sink)) {}

  // The header and the logical screen of width x height (1 to 65,535 each), its global palette.
  void PutScreen(int width, int height, const GifPalette& global);
  // The application extension that browsers and viewers read as "loop for ever".
  void PutLoopForEver();
  // One image: area's pixels, row by row (area.width x area.height indices), drawn over what is
  // shown and shown for delayCs hundredths of a second; with local, its own palette.
  void PutImage(const GifImageArea& area, std::span<const uint8_t> pixels, uint16_t delayCs,
                const GifPalette* local = nullptr);
  // The trailer: the file is whole.
  void PutEnd();

 private:
  void PutPalette(const GifPalette& palette);
  void PutWord(uint16_t word);
  void PutLzw(std::span<const uint8_t> pixels);
  void Flush();

  Sink sink_;
  std::vector<uint8_t> pending_;  // made and not yet given to the sink
  std::vector<uint8_t> scratch_;  // an image's codes made another way, to compare
};
