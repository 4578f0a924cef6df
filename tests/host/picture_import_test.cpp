// A picture made of any image: images written by the test (stb_image_write, and PCX files built
// here), made the program's 100 x 100 picture of 8 bits a pixel, and read back by the program's
// own loader; a PCX the program takes is kept as it is.
#include "host/core/picture_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/palette_quantiser.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace {

// A smooth picture: red across, green down, blue from both, the alpha given.
RgbaImage Gradient(int width, int height, uint8_t alpha = 255) {
  RgbaImage image{width, height, std::vector<uint8_t>(std::size_t{4} * width * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      pixel[0] = static_cast<uint8_t>(255 * x / (width - 1));
      pixel[1] = static_cast<uint8_t>(255 * y / (height - 1));
      pixel[2] = static_cast<uint8_t>(64 + 64 * x / (width - 1) + 64 * y / (height - 1));
      pixel[3] = alpha;
    }
  }
  return image;
}

void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

enum class Format { kPng, kJpeg, kBmp, kTga };

std::vector<uint8_t> Encoded(const RgbaImage& image, Format format) {
  std::vector<uint8_t> bytes;
  const int w = image.width;
  const int h = image.height;
  const void* data = image.rgba.data();
  switch (format) {
    case Format::kPng:
      stbi_write_png_to_func(Append, &bytes, w, h, 4, data, w * 4);
      break;
    case Format::kJpeg:
      stbi_write_jpg_to_func(Append, &bytes, w, h, 4, data, 95);
      break;
    case Format::kBmp:
      stbi_write_bmp_to_func(Append, &bytes, w, h, 4, data);
      break;
    case Format::kTga:
      stbi_write_tga_to_func(Append, &bytes, w, h, 4, data);
      break;
  }
  return bytes;
}

// The image's centred square scaled down by a whole factor, each output pixel the mean of its
// block, laid over black: what the picture should look like before its colours are chosen.
std::vector<double> BlockMeans(const RgbaImage& image) {
  const int side = std::min(image.width, image.height);
  const int factor = side / kPictureSide;
  const int left = (image.width - side) / 2;
  const int top = (image.height - side) / 2;
  std::vector<double> rgb(std::size_t{3} * kPictureSide * kPictureSide);
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) {
            const uint8_t* pixel =
                &image.rgba[((static_cast<std::size_t>(top + y * factor + dy)) * image.width +
                             left + x * factor + dx) *
                            4];
            sum += pixel[c] * pixel[3] / 255.0;
          }
        }
        rgb[(static_cast<std::size_t>(y) * kPictureSide + x) * 3 + c] = sum / (factor * factor);
      }
    }
  }
  return rgb;
}

// What the program's loader makes of a picture file: the 100 x 100 area and the DAC's palette.
struct Loaded {
  int exitCode = 0;
  Bytes pixels;
  DacPalette dac{};
};

Loaded LoadedByTheProgram(const Bytes& file) {
  TempFolder empty;  // the picture is on the emulated disk only, held in memory
  MachineConfig config = InFolder(empty.path());
  config.memoryFiles.push_back({"Quenabel.pcx", file});
  TestMachine pc(config);
  StartLoaderUnits();
  const FarPtr target = GetMem(kPictureSide * kPictureSide);
  Loaded loaded;
  loaded.exitCode = pc.Run([&] { LoadPcx(target, kPictureSide, kPictureSide, Cp437("Quenabel")); });
  const uint8_t* bytes = MemoryAt(target, kPictureSide * kPictureSide);
  loaded.pixels.assign(bytes, bytes + kPictureSide * kPictureSide);
  loaded.dac = pc.machine().vga().palette();
  return loaded;
}

uint8_t FromDac(uint8_t six) { return static_cast<uint8_t>(six << 2 | six >> 4); }

// How far the loaded picture's colours are from the expected ones: the mean and the largest
// difference of one channel, in levels of 255.
struct Difference {
  double mean = 0;
  double largest = 0;
};

Difference Compared(const Loaded& loaded, const std::vector<double>& expected) {
  Difference difference;
  for (std::size_t i = 0; i < loaded.pixels.size(); ++i) {
    const DacColour colour = loaded.dac[loaded.pixels[i]];
    const uint8_t channels[3] = {FromDac(colour.red), FromDac(colour.green), FromDac(colour.blue)};
    for (int c = 0; c < 3; ++c) {
      const double d = std::abs(channels[c] - expected[i * 3 + c]);
      difference.mean += d;
      difference.largest = std::max(difference.largest, d);
    }
  }
  difference.mean /= static_cast<double>(expected.size());
  return difference;
}

uint16_t Word(const Bytes& bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(PictureImport, AnImageOfEachFormatBecomesAPictureCloseToTheImageScaledDown) {
  const RgbaImage image = Gradient(300, 200);
  const std::vector<double> expected = BlockMeans(image);
  struct Case {
    Format format;
    double meanLevels;  // the mean difference a channel may have
    double largestLevels;
  };
  // JPEG's own loss comes on top of the palette's.
  const Case cases[] = {{Format::kPng, 3.5, 28},
                        {Format::kBmp, 3.5, 28},
                        {Format::kTga, 3.5, 28},
                        {Format::kJpeg, 4, 32}};
  for (const Case& c : cases) {
    std::string error;
    const auto picture = ImportPicture(Encoded(image, c.format), error);
    ASSERT_TRUE(picture) << static_cast<int>(c.format) << ": " << error;
    EXPECT_TRUE(picture->converted);
    const Bytes& pcx = picture->pcx;
    // The header the loader wants: ZSoft, version 5, run-length, 8 bits in one plane, 100 x 100
    // with even lines, and the palette marker before the last 768 bytes.
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ((std::vector<uint8_t>{pcx[0], pcx[1], pcx[2], pcx[3], pcx[65]}),
              (std::vector<uint8_t>{10, 5, 1, 8, 1}));
    EXPECT_EQ(Word(pcx, 8), 99);
    EXPECT_EQ(Word(pcx, 10), 99);
    EXPECT_EQ(Word(pcx, 66) % 2, 0);
    EXPECT_EQ(pcx[pcx.size() - 769], 0x0C);
    EXPECT_TRUE(ProgramTakesPcx(pcx));

    const Loaded loaded = LoadedByTheProgram(pcx);
    EXPECT_EQ(loaded.exitCode, -1) << "the loader refused it";
    const Difference difference = Compared(loaded, expected);
    EXPECT_LE(difference.mean, c.meanLevels) << static_cast<int>(c.format);
    EXPECT_LE(difference.largest, c.largestLevels) << static_cast<int>(c.format);
  }
}

TEST(PictureImport, EntryZeroIsTheBlackBackgroundAndTheBrightestIsWhiteForTheCaptions) {
  std::string error;
  // A dim picture with no black and no white in it: the two entries are there all the same.
  RgbaImage dim = Gradient(100, 100);
  for (std::size_t i = 0; i < dim.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) dim.rgba[i + c] = static_cast<uint8_t>(60 + dim.rgba[i + c] / 4);
  }
  const auto picture = ImportPicture(Encoded(dim, Format::kPng), error);
  ASSERT_TRUE(picture) << error;
  const Loaded loaded = LoadedByTheProgram(picture->pcx);
  EXPECT_EQ(loaded.dac[kBackgroundEntry], (DacColour{0, 0, 0}));
  EXPECT_EQ(loaded.dac[kCaptionEntry], (DacColour{63, 63, 63}));
  for (int i = 1; i < 255; ++i) {
    const DacColour& c = loaded.dac[i];
    EXPECT_LT(c.red + c.green + c.blue, 3 * 63) << "entry " << i << " as bright as the captions'";
  }
  // The dim picture uses neither: its pixels keep their own colours.
  EXPECT_EQ(std::count(loaded.pixels.begin(), loaded.pixels.end(), kBackgroundEntry), 0);
  EXPECT_EQ(std::count(loaded.pixels.begin(), loaded.pixels.end(), kCaptionEntry), 0);
}

TEST(PictureImport, TransparencyIsLaidOverTheBlackBackground) {
  RgbaImage image = Gradient(200, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 100; x < 200; ++x) image.rgba[(static_cast<std::size_t>(y) * 200 + x) * 4 + 3] = 0;
  }
  const std::vector<uint8_t> scaled = ScaledPicture(image);
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 50; x < kPictureSide; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kPictureSide + x) * 3;
      ASSERT_EQ((std::vector<uint8_t>{scaled[at], scaled[at + 1], scaled[at + 2]}),
                (std::vector<uint8_t>{0, 0, 0}))
          << x << "," << y;
    }
  }
}

TEST(PictureImport, TheAreaFilterWeighsEachSourcePixelByTheAreaItCovers) {
  // 150 columns into 100: output column 0 covers source column 0 whole and half of column 1.
  RgbaImage image{150, 150, std::vector<uint8_t>(std::size_t{4} * 150 * 150)};
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 150; ++x) {
      uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * 150 + x) * 4];
      pixel[0] = static_cast<uint8_t>(x % 2 == 0 ? 0 : 240);  // red: columns alternate
      pixel[1] = static_cast<uint8_t>(y % 2 == 0 ? 0 : 240);  // green: rows alternate
      pixel[2] = 100;
      pixel[3] = 255;
    }
  }
  const std::vector<uint8_t> scaled = ScaledPicture(image);
  // Output column 0 covers source columns 0 and half of 1: (0 + 240 x 0.5) / 1.5 = 80; column 1
  // half of 1 and 2: 80; column 2 all of 3 and half of 4: 240 / 1.5 = 160; column 3: 160; and so
  // on every four columns. Rows go the same way.
  const auto level = [](int o) { return static_cast<uint8_t>(o % 4 < 2 ? 80 : 160); };
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kPictureSide + x) * 3;
      ASSERT_EQ((std::vector<uint8_t>{scaled[i], scaled[i + 1], scaled[i + 2]}),
                (std::vector<uint8_t>{level(x), level(y), 100}))
          << x << "," << y;
    }
  }
  // A non-square image gives its centred square: a 300 x 100 image's middle third.
  RgbaImage wide = Gradient(300, 100);
  const std::vector<uint8_t> middle = ScaledPicture(wide);
  EXPECT_EQ(middle[0], wide.rgba[100 * 4]);
  EXPECT_EQ(middle[99 * 3], wide.rgba[199 * 4]);
}

TEST(PictureImport, AFewColoursAreKeptAtTheLevelsTheDacShows) {
  // Four flat quarters: every colour has an entry of its own, as near as the DAC's 6 bits go.
  RgbaImage image{100, 100, std::vector<uint8_t>(std::size_t{4} * 100 * 100)};
  const uint8_t quarters[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {128, 128, 128}};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const uint8_t* colour = quarters[(y / 50) * 2 + x / 50];
      uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * 100 + x) * 4];
      std::copy(colour, colour + 3, pixel);
      pixel[3] = 255;
    }
  }
  std::string error;
  const auto picture = ImportPicture(Encoded(image, Format::kPng), error);
  ASSERT_TRUE(picture) << error;
  const Loaded loaded = LoadedByTheProgram(picture->pcx);
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2) * 50 + 25;
    const int y = (q / 2) * 50 + 25;
    const DacColour colour = loaded.dac[loaded.pixels[static_cast<std::size_t>(y) * 100 + x]];
    EXPECT_LE(std::abs(FromDac(colour.red) - quarters[q][0]), 2) << q;
    EXPECT_LE(std::abs(FromDac(colour.green) - quarters[q][1]), 2) << q;
    EXPECT_LE(std::abs(FromDac(colour.blue) - quarters[q][2]), 2) << q;
  }
}

TEST(PictureImport, APcxTheProgramTakesIsKeptAndOneItDoesNotIsMadeAPicture) {
  std::string error;
  // The program's own kind of picture, even one smaller than the square: kept byte for byte.
  for (const uint16_t side : {uint16_t{100}, uint16_t{60}}) {
    const Bytes taken = PictureFixture(side, side, PatternPixels(side, side)).FileBytes();
    const auto kept = ImportPicture(taken, error);
    ASSERT_TRUE(kept) << error;
    EXPECT_FALSE(kept->converted);
    EXPECT_EQ(kept->pcx, taken);
  }
  // 320 x 200 of 256 colours, and RGB in three planes: too large, and not 8 bits a pixel for
  // the loader, made pictures.
  const Bytes screen = PictureFixture(320, 200, PatternPixels(320, 200)).FileBytes();
  PcxFixture planes;
  planes.xmax = 199;
  planes.ymax = 199;
  planes.nPlanes = 3;
  planes.marker = false;
  Bytes rows;
  for (int y = 0; y < 200; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      for (int x = 0; x < 200; ++x) {
        rows.push_back(static_cast<uint8_t>(plane == 0 ? x : plane == 1 ? y : 0));
      }
    }
  }
  planes.data = EncodeRows(rows, 600, 600);
  Bytes rgb = planes.FileBytes();
  rgb.resize(rgb.size() - 768);  // a picture in planes has no palette at its end
  for (const Bytes& file : {screen, rgb}) {
    const auto made = ImportPicture(file, error);
    ASSERT_TRUE(made) << error;
    EXPECT_TRUE(made->converted);
    EXPECT_TRUE(ProgramTakesPcx(made->pcx));
  }
  // The RGB planes read as their colours: red across, green down, blue none (within the
  // palette's steps over 10,000 colours).
  const Loaded loaded = LoadedByTheProgram(ImportPicture(rgb, error)->pcx);
  const DacColour corner = loaded.dac[loaded.pixels[99 * 100 + 99]];
  EXPECT_NEAR(FromDac(corner.red), 199, 16);
  EXPECT_NEAR(FromDac(corner.green), 199, 16);
  EXPECT_LE(FromDac(corner.blue), 6);
}

TEST(PictureImport, APcxThatCannotBeReadGoesToTheProgramWhoseReportSaysWhy) {
  // Cut short in its picture data: neither taken nor decoded, so kept for the loader's report.
  PcxFixture cut = PictureFixture(320, 200, PatternPixels(320, 200));
  cut.data.resize(100);
  std::string error;
  const auto kept = ImportPicture(cut.FileBytes(), error);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->converted);
  EXPECT_EQ(kept->pcx, cut.FileBytes());
  // A header whose lines and planes promise gigabytes from a few bytes: refused as cut short
  // before anything that large is held, and kept for the loader too.
  PcxFixture huge = PictureFixture(200, 200, PatternPixels(200, 200));
  huge.xmax = 0;
  huge.ymax = 65534;
  huge.bytesPerLine = 65535;
  huge.nPlanes = 4;
  EXPECT_FALSE(DecodeImage(huge.FileBytes(), error));
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

TEST(PictureImport, WhatIsNoImageIsRefusedWithItsReason) {
  const std::string text = "not a picture at all, only words";
  const std::vector<std::vector<uint8_t>> files = {
      {}, {text.begin(), text.end()}, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}};
  for (const auto& file : files) {
    std::string error;
    EXPECT_FALSE(ImportPicture(file, error)) << file.size();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(PictureImport, AdviceFollowsOnlyARunThatEndedOnItsPicture) {
  const std::string report =
      "Erreur lors de l'affichage de l'image PCX 'Quenabel.pcx' :\n└> Une image en 8 bits/pixel";
  struct Case {
    int exitCode;
    std::string screen;
    bool advised;
  };
  const Case cases[] = {
      {1, report, true},
      {100, "Runtime error 100.", true},  // the picture cut short
      {1, "Erreur lors de l'allouage du tampon de lecture", false},
      {0, "", false},
      {2, "", false},  // not found: the missing picture's own advice
      {64, "", false},
  };
  for (const Case& c : cases) {
    for (const AdviceFor reader : {AdviceFor::kCommandLine, AdviceFor::kPage}) {
      const auto advice = RefusedPictureAdvice(c.exitCode, c.screen, reader);
      ASSERT_EQ(advice.has_value(), c.advised) << c.exitCode;
      if (!advice) continue;
      EXPECT_NE(advice->find("100 x 100"), std::string::npos);
      EXPECT_NE(advice->find("8 bits"), std::string::npos);
      EXPECT_EQ(advice->find('\n'), std::string::npos);
      EXPECT_EQ(advice->find("--picture") != std::string::npos, reader == AdviceFor::kCommandLine);
    }
  }
}

TEST(PaletteQuantiser, ColoursGoWhereThePictureHasMostPixels) {
  // 9,000 pixels in shades of blue and 1,000 in one red: most entries go to the blues.
  std::vector<Rgb> pixels;
  for (int i = 0; i < 9000; ++i) pixels.push_back({0, 0, static_cast<uint8_t>(i % 200 + 50)});
  for (int i = 0; i < 1000; ++i) pixels.push_back({220, 10, 10});
  const std::vector<Rgb> palette = ChoosePalette(pixels, 16);
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(std::count(palette.begin(), palette.end(), Rgb{220, 10, 10}), 1);
  const std::vector<uint8_t> mapped = MapToPalette(pixels, palette);
  EXPECT_EQ(palette[mapped.back()], (Rgb{220, 10, 10}));
  // Fewer colours than entries: each its own.
  const std::vector<Rgb> two = ChoosePalette(std::vector<Rgb>{{1, 2, 3}, {200, 100, 0}}, 8);
  EXPECT_EQ(two.size(), 2u);
}

}  // namespace
