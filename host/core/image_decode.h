// Images read from their file's bytes into RGBA: what stb_image reads (PNG, JPEG, GIF's first
// frame, BMP, TGA, PSD, PNM, Softimage PIC) and PCX files of 8 bits a plane (256 colours with
// a palette, or RGB and RGBA in planes), which stb_image does not read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row after row, four bytes a pixel: red, green, blue, alpha
};

// Images with more pixels than this are refused before they are decoded (400 MB of RGBA).
constexpr uint64_t kLargestImagePixels = 100'000'000;

// The image, or nothing with the reason in error (one line, lower case: "not an image file
// rotdemo reads", "the image is too large"...). An image of more than largestPixels pixels is
// refused before any of it is decoded.
std::optional<RgbaImage> DecodeImage(std::span<const uint8_t> bytes, std::string& error,
                                     uint64_t largestPixels = kLargestImagePixels);

// Whether bytes begin as a PCX file does (the manufacturer byte 10 and a header's length).
bool LooksLikePcx(std::span<const uint8_t> bytes);
