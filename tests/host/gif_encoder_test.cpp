// The GIF writer, read back with giflib: what it writes is what a decoder reads, frame by frame.
#include "host/outputs/gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Image {
  GifImageArea area;
  std::vector<uint8_t> pixels;
  uint16_t delayCs = 0;
  bool local = false;
};

GifPalette Ramp(int step) {
  GifPalette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * step),
                  static_cast<uint8_t>(255 - i)};
  }
  return palette;
}

std::vector<uint8_t> Encode(int width, int height, const GifPalette& global,
                            const std::vector<Image>& images, const GifPalette& local) {
  std::vector<uint8_t> file;
  std::size_t pieces = 0;
  GifEncoder encoder([&](std::span<const uint8_t> piece) {
    file.insert(file.end(), piece.begin(), piece.end());
    ++pieces;
  });
  encoder.PutScreen(width, height, global);
  encoder.PutLoopForEver();
  for (const Image& image : images) {
    encoder.PutImage(image.area, image.pixels, image.delayCs, image.local ? &local : nullptr);
  }
  encoder.PutEnd();
  EXPECT_EQ(pieces, images.size() + 3);  // each part goes to the sink as it is made
  return file;
}

struct Reading {
  const std::vector<uint8_t>* file;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int length) {
  auto* reading = static_cast<Reading*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(length, reading->file->size() - reading->at);
  std::memcpy(bytes, reading->file->data() + reading->at, count);
  reading->at += count;
  return static_cast<int>(count);
}

void ExpectPalette(const ColorMapObject* map, const GifPalette& palette) {
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->ColorCount, 256);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(map->Colors[i].Red, palette[i].red);
    EXPECT_EQ(map->Colors[i].Green, palette[i].green);
    EXPECT_EQ(map->Colors[i].Blue, palette[i].blue);
  }
}

// Whole screens of noise (the string table fills and is cleared many times), of a repeated
// sequence (the full table kept), long runs (the codes grow to 12 bits on few pixels), fewer
// colours than 256 (shorter codes), rectangles, one pixel, a local palette.
TEST(GifEncoder, GiflibReadsBackEveryImageItsPlaceDelayAndPalette) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 200;
  std::mt19937 random(29);
  std::vector<Image> images;
  Image noise{{0, 0, kWidth, kHeight}, std::vector<uint8_t>(kWidth * kHeight), 7, false};
  for (uint8_t& pixel : noise.pixels) pixel = static_cast<uint8_t>(random());
  images.push_back(noise);
  images.push_back(
      {{0, 0, kWidth, kHeight}, std::vector<uint8_t>(kWidth * kHeight, 42), 65535, true});
  // A screen of one short random sequence over and over: the table fills with strings of it,
  // and coding the rest with them, the table kept full, beats clearing it.
  Image repeating{{0, 0, kWidth, kHeight}, std::vector<uint8_t>(kWidth * kHeight), 2, false};
  std::vector<uint8_t> sequence(997);
  for (uint8_t& pixel : sequence) pixel = static_cast<uint8_t>(random() % 16);
  for (std::size_t i = 0; i < repeating.pixels.size(); ++i) {
    repeating.pixels[i] = sequence[i % sequence.size()];
  }
  images.push_back(repeating);
  Image few{{10, 20, 101, 37}, std::vector<uint8_t>(101 * 37), 3, false};
  for (uint8_t& pixel : few.pixels) pixel = static_cast<uint8_t>(random() % 3);
  images.push_back(few);
  images.push_back({{319, 199, 1, 1}, {255}, 1, true});
  const GifPalette global = Ramp(3);
  const GifPalette local = Ramp(5);
  const std::vector<uint8_t> file = Encode(kWidth, kHeight, global, images, local);

  Reading reading{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reading, ReadFromMemory, &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kWidth);
  EXPECT_EQ(gif->SHeight, kHeight);
  ExpectPalette(gif->SColorMap, global);
  ASSERT_EQ(gif->ImageCount, static_cast<int>(images.size()));
  const ExtensionBlock& loop = gif->SavedImages[0].ExtensionBlocks[0];
  EXPECT_EQ(loop.Function, APPLICATION_EXT_FUNC_CODE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loop.Bytes), 11), "NETSCAPE2.0");
  for (int i = 0; i < gif->ImageCount; ++i) {
    SCOPED_TRACE(i);
    const SavedImage& saved = gif->SavedImages[i];
    const Image& image = images[i];
    EXPECT_EQ(saved.ImageDesc.Left, image.area.left);
    EXPECT_EQ(saved.ImageDesc.Top, image.area.top);
    EXPECT_EQ(saved.ImageDesc.Width, image.area.width);
    EXPECT_EQ(saved.ImageDesc.Height, image.area.height);
    EXPECT_EQ(std::vector<uint8_t>(saved.RasterBits, saved.RasterBits + image.pixels.size()),
              image.pixels);
    if (image.local) {
      ExpectPalette(saved.ImageDesc.ColorMap, local);
    } else {
      EXPECT_EQ(saved.ImageDesc.ColorMap, nullptr);
    }
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, image.delayCs);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
  }
  DGifCloseFile(gif, &error);
}

}  // namespace
