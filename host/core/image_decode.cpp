/*
 * Turns a picture file held in memory into rows of RGBA bytes. DecodeImage asks LooksLikePcx first
 * and sends such bytes to DecodePcx, which unpacks the run-length data with DecodeRuns and then
 * gathers each pixel from its planes or the palette. Other files go to stb_image, which is asked
 * for the size first and the pixels afterwards. Both paths hold the size against the caller's
 * limit before they unpack pixels. A failure gives an empty result with its reason in error, and a
 * success leaves error as it was.
 */
#include "host/core/image_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

// stb_image decodes from memory only; no HDR formats, no float conversions.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_FAILURE_USERMSG
#include "stb_image.h"

namespace {

constexpr std::size_t kPcxHeaderBytes = 128;
constexpr std::size_t kPcxPaletteBytes = 768;

// Low byte first: 80h 02h gives 0280h, which is 640. The caller must know that at + 1 is inside
// bytes.
uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::optional<std::string> SizeRefusal(int width, int height, uint64_t largestPixels) {
  // Multiplied in 64 bits, as 65536 x 65536 would overflow an int. A picture of exactly
  // largestPixels passes.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= largestPixels) {
    return std::nullopt;
  }
  return "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixels)";
}

constexpr std::size_t kLongestRun = 63;

// The run-length data from byte 128 on, decoded into count bytes; false when it ends first
// (known at once when even runs of 63 throughout could not fill count bytes, so that a header's
// sizes never make it hold more than the data can give).
bool DecodeRuns(std::span<const uint8_t> data, std::size_t count, std::vector<uint8_t>& out) {
  out.clear();
  if (count / kLongestRun > data.size()) return false;
  out.reserve(count);
  std::size_t at = 0;
  while (out.size() < count) {
    if (at >= data.size()) return false;
    const uint8_t b = data[at++];
    // Below C0h a byte stands for itself. From C0h on its low six bits are a run length and the
    // next byte is the value, so a lone FFh has to be written as C1h FFh.
    if (b < 0xC0) {
      out.push_back(b);
      continue;
    }
    if (at >= data.size()) return false;
    // A run is cut to the room left: C5h 07h with three bytes to go adds three. A run of 0 adds
    // nothing but still uses up its two bytes, so the loop moves on.
    const std::size_t run = std::min<std::size_t>(b & 0x3F, count - out.size());
    out.insert(out.end(), run, data[at++]);
  }
  return true;
}

// A PCX of 8 bits a plane: one plane with the 256-colour palette at the end, or three (RGB) or
// four (RGBA) planes, each line the planes one after the other, each plane BytesPerLine long.
std::optional<RgbaImage> DecodePcx(std::span<const uint8_t> bytes, std::string& error,
                                   uint64_t largestPixels) {
  // The header is read without length checks because DecodeImage comes here only after
  // LooksLikePcx has found 128 bytes.
  const uint8_t bits = bytes[3];
  const uint8_t planes = bytes[65];
  // Both corners belong to the picture, so columns 0 to 319 make 320. Corners in reverse order
  // give zero or less and are refused below.
  const int width = Word(bytes, 8) - Word(bytes, 4) + 1;
  const int height = Word(bytes, 10) - Word(bytes, 6) + 1;
  const std::size_t lineBytes = Word(bytes, 66);
  if (bytes[2] != 1 || bits != 8 || (planes != 1 && planes != 3 && planes != 4)) {
    error = "a PCX of a kind rotdemo does not read (it reads 8 bits a plane: 256 colours, RGB)";
    return std::nullopt;
  }
  // A line may be longer than the width, its extra bytes being skipped, but a shorter one would
  // make the pixel loop read into the next plane.
  if (width <= 0 || height <= 0 || lineBytes < static_cast<std::size_t>(width)) {
    error = "a PCX whose header gives no size";
    return std::nullopt;
  }
  if (const auto refusal = SizeRefusal(width, height, largestPixels)) {
    error = *refusal;
    return std::nullopt;
  }
  // The byte in front of the palette is kept out of the run data too.
  const std::size_t paletteBytes = planes == 1 ? kPcxPaletteBytes + 1 : 0;
  if (bytes.size() < kPcxHeaderBytes + paletteBytes) {
    error = "the PCX is cut short";
    return std::nullopt;
  }
  const std::span<const uint8_t> data =
      bytes.subspan(kPcxHeaderBytes, bytes.size() - kPcxHeaderBytes - paletteBytes);
  std::vector<uint8_t> decoded;
  if (!DecodeRuns(data, lineBytes * planes * static_cast<std::size_t>(height), decoded)) {
    error = "the PCX's picture data is cut short";
    return std::nullopt;
  }
  const uint8_t* palette = bytes.data() + bytes.size() - kPcxPaletteBytes;
  RgbaImage image{width, height, std::vector<uint8_t>(std::size_t{4} * width * height)};
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = decoded.data() + lineBytes * planes * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (planes == 1) {
        std::memcpy(pixel, palette + 3 * line[x], 3);
        pixel[3] = 0xFF;
      } else {
        // With lines of 320 bytes, pixel 5 has its red at 5, green at 325 and blue at 645. Three
        // planes leave alpha opaque.
        for (int c = 0; c < 4; ++c) pixel[c] = c < planes ? line[lineBytes * c + x] : 0xFF;
      }
    }
  }
  return image;
}

}  // namespace

bool LooksLikePcx(std::span<const uint8_t> bytes) {
  return bytes.size() >= kPcxHeaderBytes && bytes[0] == 10;
}

std::optional<RgbaImage> DecodeImage(std::span<const uint8_t> bytes, std::string& error,
                                     uint64_t largestPixels) {
  if (LooksLikePcx(bytes)) return DecodePcx(bytes, error, largestPixels);
  // stb_image takes the length as an int, so longer input has to be refused before the cast.
  if (bytes.empty() || bytes.size() > INT32_MAX) {
    error = bytes.empty() ? "the file is empty" : "the file is too large";
    return std::nullopt;
  }
  const int size = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
    error = "not an image file rotdemo reads (PNG, JPEG, GIF, BMP, TGA, PNM, PSD or PCX)";
    return std::nullopt;
  }
  if (const auto refusal = SizeRefusal(width, height, largestPixels)) {
    error = *refusal;
    return std::nullopt;
  }
  // The 4 asks for RGBA whatever the file holds; the deleter frees stb_image's buffer on each way
  // out.
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    error = std::string("the image could not be decoded: ") + stbi_failure_reason();
    return std::nullopt;
  }
  RgbaImage image{width, height, {}};
  image.rgba.assign(pixels.get(), pixels.get() + std::size_t{4} * width * height);
  return image;
}
