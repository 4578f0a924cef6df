/*
 * Decides whether a picture file can be used as it is, and otherwise builds a PCX from it.
 * ImportPicture tests the header first and decodes only what fails that test. A decoded image is
 * then cropped to its centred square, averaged down or up to the picture's size, given a palette
 * and written out as run-length encoded rows. The palette is fixed before the pixels are mapped,
 * so each pixel is matched to the colours the file will really hold. RefusedPictureAdvice stands
 * apart and words the advice after a failed run.
 */
#include "host/core/picture_import.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/core/palette_quantiser.h"
#include "platform/pc/vga.h"

namespace {

constexpr std::size_t kPcxHeaderBytes = 128;
constexpr std::size_t kPcxPaletteBytes = 768;
constexpr uint8_t kPaletteMarker = 0x0C;
constexpr int kChosenColours = 254;  // the entries between the background and the captions' own

// PCX words are stored low byte first. Neither this nor PutWord checks its range: the caller makes
// sure that at + 1 is inside the bytes.
uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(std::vector<uint8_t>& bytes, std::size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8 & 0xFF);
}

// The source pixels an output pixel of a scale from sourceLength to outputLength covers, each
// with the length of it that the output pixel covers, in source pixels.
struct Coverage {
  int first = 0;
  std::vector<double> lengths;
};

// Scaling 250 pixels to 100 gives a step of 2.5: output 0 covers pixels 0, 1 and 2 with lengths 1,
// 1 and 0.5, and output 1 starts at pixel 2 with 0.5, 1 and 1. When enlarging, one source pixel is
// shared: from 50 to 100, outputs 0 and 1 each cover half of pixel 0. The lengths of an output
// pixel add up to the step.
std::vector<Coverage> Coverages(int sourceLength, int outputLength) {
  const double step = static_cast<double>(sourceLength) / outputLength;
  std::vector<Coverage> coverages(static_cast<std::size_t>(outputLength));
  for (int o = 0; o < outputLength; ++o) {
    const double begin = o * step;
    const double end = (o + 1) * step;
    Coverage& coverage = coverages[static_cast<std::size_t>(o)];
    coverage.first = static_cast<int>(std::floor(begin));
    // The test against sourceLength matters for the last output pixel, where rounding could put
    // end just past the source.
    for (int s = coverage.first; s < sourceLength && s < end; ++s) {
      coverage.lengths.push_back(std::min<double>(s + 1, end) - std::max<double>(s, begin));
    }
  }
  return coverages;
}

// The level nearest to level that the DAC's 6 bits show (six bits spread over eight, as a
// screen shows them), as the file's 8 bits whose top six the loader keeps.
uint8_t DacLevel(uint8_t level) { return Dac6To8(static_cast<uint8_t>((level * 63 + 127) / 255)); }

std::vector<Rgb> FullPalette(std::span<const Rgb> pixels) {
  std::vector<Rgb> palette{Rgb{0, 0, 0}};
  for (const Rgb colour : ChoosePalette(pixels, kChosenColours)) {
    palette.push_back({DacLevel(colour.red), DacLevel(colour.green), DacLevel(colour.blue)});
  }
  // Black and at most 254 chosen colours make at most 255 entries, so this pads and never cuts,
  // and the white pushed next lands at index 255.
  palette.resize(kCaptionEntry, Rgb{0, 0, 0});  // entries no colour needed: black
  palette.push_back(Rgb{255, 255, 255});
  return palette;
}

// One line in runs of up to 63 bytes; a byte that would read as a run count (C0h and above)
// goes as a run of one.
void EncodeLine(std::span<const uint8_t> line, std::vector<uint8_t>& out) {
  // A count byte has its top two bits set and the run in the other six, hence the limit of 63.
  // Five bytes of 07h become C5h 07h, a lone 07h stays as it is, and a lone C8h becomes C1h C8h. A
  // line of 100 equal bytes takes two runs, 63 and 37.
  for (std::size_t at = 0; at < line.size();) {
    std::size_t run = 1;
    while (at + run < line.size() && run < 63 && line[at + run] == line[at]) ++run;
    if (run > 1 || line[at] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(line[at]);
    at += run;
  }
}

// Expects one index for each pixel of the square, row after row, and 256 palette entries, which
// fill the 768 bytes that end a 256-colour PCX.
std::vector<uint8_t> PcxFile(std::span<const uint8_t> indices, std::span<const Rgb> palette) {
  std::vector<uint8_t> file(kPcxHeaderBytes, 0);
  file[0] = 10;  // ZSoft
  file[1] = 5;   // version 3.0, with a 256-colour palette
  file[2] = 1;   // run-length encoded
  file[3] = 8;   // bits a pixel
  // The header holds the last column and row, not the size, so 99 stands for 100. The first column
  // and row, at bytes 4 to 7, stay 0.
  PutWord(file, 8, kPictureSide - 1);
  PutWord(file, 10, kPictureSide - 1);
  // The resolution in dots per inch, across and down.
  PutWord(file, 12, 72);
  PutWord(file, 14, 72);
  file[65] = 1;  // one plane
  PutWord(file, 66, kPictureSide);
  PutWord(file, 68, 1);  // a colour palette
  for (int row = 0; row < kPictureSide; ++row) {
    // Each row is encoded by itself, so no run crosses from one row into the next.
    EncodeLine(indices.subspan(static_cast<std::size_t>(row) * kPictureSide, kPictureSide), file);
  }
  file.push_back(kPaletteMarker);
  for (const Rgb colour : palette) file.insert(file.end(), {colour.red, colour.green, colour.blue});
  return file;
}

}  // namespace

bool ProgramTakesPcx(std::span<const uint8_t> bytes) {
  // This comes before any header byte is read, and keeps a short file from being read past its
  // end.
  if (bytes.size() < kPcxHeaderBytes + kPcxPaletteBytes) return false;
  const uint32_t width = uint32_t{Word(bytes, 8)} + 1;
  const uint32_t height = uint32_t{Word(bytes, 10)} + 1;
  return bytes[0] == 10 && bytes[1] == 5 && bytes[2] == 1 && bytes[3] * bytes[65] == 8 &&
         width <= kPictureSide && height <= kPictureSide;
}

std::vector<uint8_t> ScaledPicture(const RgbaImage& image) {
  // A 300 x 200 image gives a side of 200, left 50 and top 0. The image needs at least one pixel
  // each way, as the sums are divided by the square's area below.
  const int side = std::min(image.width, image.height);
  const int left = (image.width - side) / 2;
  const int top = (image.height - side) / 2;
  // One table serves both directions, because the source and the output are both square.
  const std::vector<Coverage> coverages = Coverages(side, kPictureSide);
  // Across first: each source row of the square into 100 columns, the colours weighted by their
  // opacity (laid over black).
  std::vector<std::array<double, 3>> across(static_cast<std::size_t>(side) * kPictureSide);
  for (int y = 0; y < side; ++y) {
    const uint8_t* row = &image.rgba[(static_cast<std::size_t>(top + y) * image.width + left) * 4];
    for (int x = 0; x < kPictureSide; ++x) {
      const Coverage& coverage = coverages[static_cast<std::size_t>(x)];
      std::array<double, 3> sum{};
      for (std::size_t i = 0; i < coverage.lengths.size(); ++i) {
        const uint8_t* pixel = row + (coverage.first + static_cast<int>(i)) * 4;
        // Multiplying by the opacity without dividing it out again is what lays the picture over
        // black: a white pixel of opacity 128 adds as much as an opaque grey of 128.
        const double weight = coverage.lengths[i] * pixel[3] / 255.0;
        for (int c = 0; c < 3; ++c) sum[c] += weight * pixel[c];
      }
      across[static_cast<std::size_t>(y) * kPictureSide + x] = sum;
    }
  }
  // Both passes leave their sums undivided. The lengths add up to this ratio in each direction, so
  // the total weight is its square: 6.25 for a side of 250.
  const double area = static_cast<double>(side) / kPictureSide;
  std::vector<uint8_t> rgb(std::size_t{3} * kPictureSide * kPictureSide);
  for (int y = 0; y < kPictureSide; ++y) {
    const Coverage& coverage = coverages[static_cast<std::size_t>(y)];
    for (int x = 0; x < kPictureSide; ++x) {
      std::array<double, 3> sum{};
      for (std::size_t i = 0; i < coverage.lengths.size(); ++i) {
        const auto& part =
            across[static_cast<std::size_t>(coverage.first + static_cast<int>(i)) * kPictureSide +
                   x];
        for (int c = 0; c < 3; ++c) sum[c] += coverage.lengths[i] * part[c];
      }
      for (int c = 0; c < 3; ++c) {
        rgb[(static_cast<std::size_t>(y) * kPictureSide + x) * 3 + c] =
            static_cast<uint8_t>(std::clamp(std::lround(sum[c] / (area * area)), 0L, 255L));
      }
    }
  }
  return rgb;
}

std::vector<uint8_t> PictureFromImage(const RgbaImage& image) {
  const std::vector<uint8_t> rgb = ScaledPicture(image);
  std::vector<Rgb> pixels(rgb.size() / 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  }
  const std::vector<Rgb> palette = FullPalette(pixels);
  // Palette entries left black repeat entry 0, and MapToPalette takes the lower index on a tie, so
  // pixels do not land on them.
  return PcxFile(MapToPalette(pixels, palette), palette);
}

std::optional<ImportedPicture> ImportPicture(std::span<const uint8_t> bytes, std::string& error,
                                             uint64_t largestPixels) {
  if (ProgramTakesPcx(bytes)) return ImportedPicture{{bytes.begin(), bytes.end()}, false};
  const std::optional<RgbaImage> image = DecodeImage(bytes, error, largestPixels);
  if (image) return ImportedPicture{PictureFromImage(*image), true};
  // Reached when decoding has failed, so a PCX that can be read is converted and only an
  // unreadable one is passed on unchanged.
  if (LooksLikePcx(bytes)) return ImportedPicture{{bytes.begin(), bytes.end()}, false};
  return std::nullopt;
}

std::optional<std::string> RefusedPictureAdvice(int exitCode, std::string_view screenText,
                                                AdviceFor reader) {
  // Exit code 1 counts only together with the report's words on the screen; exit code 100 is
  // enough by itself, whatever the screen says.
  const bool reported = exitCode == 1 && screenText.find("image PCX") != std::string_view::npos;
  if (!reported && exitCode != 100) return std::nullopt;
  // Starts without its article, so that each reader's sentence can open with its own "The" or
  // "the".
  const std::string must =
      "picture must be a PCX file of at most 100 x 100 pixels (100 x 100 fills the square), "
      "8 bits a pixel (256 colours) and an even width; entry 0 of its palette is the screen's "
      "background";
  if (reader == AdviceFor::kPage) {
    return "The " + must + ". Choose or drop any other image (PNG, JPEG, GIF, WebP…) and the " +
           "page makes it one.";
  }
  return "the " + must + "; rotdemo --picture IMAGE runs the demo on any image (PNG, JPEG, " +
         "GIF, BMP), made one";
}
