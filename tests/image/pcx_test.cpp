// The PCX loader: header tests in their order, line decoding, the palette, the closing order,
// truncated and oversized files.
#include "image/pcx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint8_t kUntouched = 0xAA;  // what the target holds before the load
constexpr uint8_t kGuard = 0xEE;      // the bytes just past the target
// A run code repeats a byte at most 63 times, so even a whole run written past the end of the
// target would fall within these bytes.
constexpr uint32_t kGuardBytes = 64;

// For a blank row npos + 1 wraps to 0, so everything is erased and the result is "".
std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Everything is copied out of the machine, because Load destroys both the machine and its folder
// before the test looks at the result.
struct LoadResult {
  int exitCode = 0;
  Bytes target;
  bool guardIntact = false;
  std::string rows[3];
  DacPalette dac{};
  int openFiles = 0;
  bool memoryReleased = false;  // the free memory is what it was before the load
  std::string standardOutput;
};

// Loads "Quenabel" from a folder holding file as QUENABEL.PCX into a target of targetWidth x
// targetHeight bytes at target (a heap block when not given), on a fresh machine.
LoadResult Load(const Bytes& file, uint16_t targetWidth = 100, uint16_t targetHeight = 100,
                FarPtr target = {}) {
  // Widened before multiplying: a 256 x 256 target is 65536 bytes, one more than 16 bits can hold.
  const uint32_t targetSize = uint32_t{targetWidth} * targetHeight;
  TempFolder folder;
  folder.Write("QUENABEL.PCX", file);
  // Built after the folder, so it is destroyed before the folder is removed.
  TestMachine pc(InFolder(folder.path()));
  StartLoaderUnits();
  // A null pointer means that no address was given. GetMem takes a 16-bit size, so this suits only
  // targets whose size plus the guard stays below 65536: 10000 + 64 fits, but 65536 + 64 would
  // wrap to a block of 64 bytes. Tests with large targets must pass an address of their own.
  if (target == FarPtr{}) target = GetMem(static_cast<uint16_t>(targetSize + kGuardBytes));
  uint8_t* bytes = MemoryAt(target, targetSize + kGuardBytes);
  std::fill(bytes, bytes + targetSize, kUntouched);
  std::fill(bytes + targetSize, bytes + targetSize + kGuardBytes, kGuard);
  // Measured after the target is allocated, so that only memory taken by the loader itself counts
  // as not released.
  const uint32_t freeBefore = MemAvail();

  LoadResult result;
  // The loader gets the name without extension and in mixed case, while the folder holds
  // QUENABEL.PCX; finding it takes both the default extension and case-blind matching.
  result.exitCode = pc.Run([&] { LoadPcx(target, targetWidth, targetHeight, Cp437("Quenabel")); });
  // bytes points into the machine's memory, so the copy has to be made while pc still exists.
  result.target.assign(bytes, bytes + targetSize);
  result.guardIntact = std::all_of(bytes + targetSize, bytes + targetSize + kGuardBytes,
                                   [](uint8_t b) { return b == kGuard; });
  for (int row = 0; row < 3; ++row) result.rows[row] = Trimmed(pc.TextRow(row));
  result.dac = pc.machine().vga().palette();
  result.openFiles = pc.machine().files().OpenCount();
  result.memoryReleased = MemAvail() == freeBefore;
  result.standardOutput = pc.standardOutput();
  return result;
}

// The target as the loader should leave it when the picture is as wide as the target: the
// picture's rows one after another, then what the target held.
Bytes Expected(const Bytes& pixels, uint32_t targetSize) {
  // pixels must not be longer than targetSize, or the copy would run past the vector.
  Bytes expected(targetSize, kUntouched);
  std::copy(pixels.begin(), pixels.end(), expected.begin());
  return expected;
}

TEST(LoadPcx, LoadsAHundredByHundredPictureAndItsPalette) {
  // The pattern reaches 250, so the encoded data mixes plain literals with values from C0h up,
  // which have to be written as runs of one.
  const Bytes pixels = PatternPixels(100, 100);
  PcxFixture pcx = PictureFixture(100, 100, pixels);
  const LoadResult result = Load(pcx.FileBytes());
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target, pixels);
  EXPECT_TRUE(result.guardIntact);
  for (int i = 0; i < 256; ++i) {
    // The file holds 8-bit components and the DAC 6-bit ones, hence the shift by two.
    const DacColour expected{static_cast<uint8_t>(pcx.palette[i * 3] >> 2),
                             static_cast<uint8_t>(pcx.palette[i * 3 + 1] >> 2),
                             static_cast<uint8_t>(pcx.palette[i * 3 + 2] >> 2)};
    ASSERT_EQ(result.dac[i], expected) << "entry " << i;
  }
  EXPECT_EQ(result.openFiles, 0);      // the file is closed
  EXPECT_TRUE(result.memoryReleased);  // and the reader's buffer released
}

TEST(LoadPcx, PaletteComponentsAreShiftedToSixBits) {
  // Only entry 0 matters here: 3 >> 2 is 0, 4 >> 2 is 1 and 255 >> 2 is 63, so the low two bits
  // are dropped, not rounded.
  PcxFixture pcx = PictureFixture(100, 100, Bytes(10000, 1));
  pcx.palette[0] = 3;
  pcx.palette[1] = 4;
  pcx.palette[2] = 255;
  EXPECT_EQ(Load(pcx.FileBytes()).dac[0], (DacColour{0, 1, 63}));
}

TEST(LoadPcx, FileWithoutTheMarkerByteLoadsAllTheSame) {
  const Bytes pixels = PatternPixels(100, 100);
  PcxFixture pcx = PictureFixture(100, 100, pixels);
  // Without the marker the palette directly follows the picture data. The last component is set to
  // FCh, which becomes 63, so a palette read from one byte off would show in entry 255.
  pcx.marker = false;
  pcx.palette[767] = 0xFC;
  const LoadResult result = Load(pcx.FileBytes());
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target, pixels);
  EXPECT_EQ(result.dac[255].blue, 63);
}

TEST(LoadPcx, OddWidthDecodesThePadByteWithoutCopyingIt) {
  Bytes pixels = PatternPixels(101, 3);
  for (uint8_t& pixel : pixels) pixel %= 0xC0;       // every pixel a literal byte
  // Empty pixels give a fixture with a header and palette but no picture data, which the loop then
  // supplies by hand.
  PcxFixture pcx = PictureFixture(101, 3, Bytes{});  // Xmax 100: lines of 102 bytes
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 101; ++x) pcx.data.push_back(pixels[row * 101 + x]);
    pcx.data.insert(pcx.data.end(), {0xC1, 0xDD});  // the pad byte, never copied
  }
  // The three rows fill 303 of the 1010 target bytes; the other 707 must keep their old value.
  const LoadResult result = Load(pcx.FileBytes(), 101, 10);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target, Expected(pixels, 1010));
}

struct DecodeCase {
  const char* what;
  Bytes data;      // for a picture 4 pixels wide and 2 high
  Bytes expected;  // the 8 bytes of the target
};

TEST(LoadPcx, RunLengthCodesDecodeAsTheFormatHasThem) {
  // Each line is 4 bytes, so no pad byte is involved. C6h is a run of 6: four 7s fill the first
  // line, two are lost, and the second line starts afresh at the next code. In the last case the
  // marker 0Ch is itself read as a pixel and the rest are zeros; the fixture's palette starts 0,
  // 7, 14, 21, so decoding on into it would be noticed.
  const DecodeCase cases[] = {
      {"literal bytes", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"a run that crosses the line's end loses its surplus",
       {0xC6, 7, 1, 2, 3, 4},
       {7, 7, 7, 7, 1, 2, 3, 4}},
      {"a zero count writes nothing and takes its value byte",
       {0xC0, 9, 1, 2, 3, 4, 0xC0, 0xC0, 5, 6, 7, 8},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"C1h 05h is one pixel of 5",
       {0xC1, 5, 1, 2, 3, 0xC4, 0xC8},
       {5, 1, 2, 3, 0xC8, 0xC8, 0xC8, 0xC8}},
      {"a lone BFh is a pixel",
       {0xBF, 0xBF, 1, 2, 0xC2, 0xFF, 0xC2, 0},
       {0xBF, 0xBF, 1, 2, 0xFF, 0xFF, 0, 0}},
      {"a run of 63 from the last column",
       {1, 2, 3, 0xFF, 9, 5, 6, 7, 8},
       {1, 2, 3, 9, 5, 6, 7, 8}},
      {"data that ends early gives zeros", {1, 2, 3}, {1, 2, 3, 0x0C, 0, 0, 0, 0}},
  };
  for (const DecodeCase& c : cases) {
    PcxFixture pcx = PictureFixture(4, 2, Bytes{});
    pcx.data = c.data;
    const LoadResult result = Load(pcx.FileBytes(), 4, 2);
    EXPECT_EQ(result.exitCode, -1) << c.what;
    EXPECT_EQ(result.target, c.expected) << c.what;
    EXPECT_TRUE(result.guardIntact) << c.what;
  }
}

// The header test looks at the product, and 4 x 2 is 8 just like 8 x 1. The data is still one byte
// per pixel, so the picture must come out unchanged.
TEST(LoadPcx, FourBitsTimesTwoPlanesIsReadAsOneEightBitPlane) {
  const Bytes pixels = PatternPixels(100, 100);
  PcxFixture pcx = PictureFixture(100, 100, pixels);
  pcx.bitsPerPixel = 4;
  pcx.nPlanes = 2;
  const LoadResult result = Load(pcx.FileBytes());
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target, pixels);
}

// change is applied to an otherwise valid picture, so only the fields it touches can cause the
// refusal.
struct RefusalCase {
  const char* what;
  std::function<void(PcxFixture&)> change;
  const char* message;
};

// These are UTF-8 texts without a closing full stop; the test converts them to code page 437 and
// adds the stop that the report prints.
const char* const kNotPcx = "Cette image n'est pas au format Zsoft Paintbrush (.pcx)";
const char* const kVersion = "Version de l'image non supportée (demandée : 3.0)";
const char* const kEncoding = "Compression inconnu";
const char* const kBits = "Une image en 8 bits/pixel est demandée";
const char* const kSize = "L'image doit avoir une taille de 320x200 ou 256x256 pixels";

TEST(LoadPcx, HeaderIsTestedInOrderAndOnlyTheFirstFailureIsReported) {
  // Cases with several bad fields fix the order: manufacturer, version, encoding, then bits. In
  // the last case both sides are 65536, whose product is 2^32 and would be 0 in 32 bits; it must
  // still be refused for its size.
  const RefusalCase cases[] = {
      {"manufacturer", [](PcxFixture& p) { p.manufacturer = 11; }, kNotPcx},
      {"manufacturer before all",
       [](PcxFixture& p) { p.manufacturer = 0, p.version = 0, p.encoding = 0; }, kNotPcx},
      {"version 3", [](PcxFixture& p) { p.version = 3; }, kVersion},
      {"version 3 with encoding 0", [](PcxFixture& p) { p.version = 3, p.encoding = 0; }, kVersion},
      {"encoding 0", [](PcxFixture& p) { p.encoding = 0; }, kEncoding},
      {"encoding 2 with 24 bits", [](PcxFixture& p) { p.encoding = 2, p.nPlanes = 3; }, kEncoding},
      {"8 bits in 3 planes", [](PcxFixture& p) { p.nPlanes = 3; }, kBits},
      {"1 bit in 1 plane", [](PcxFixture& p) { p.bitsPerPixel = 1; }, kBits},
      {"8 bits in 0 planes", [](PcxFixture& p) { p.nPlanes = 0; }, kBits},
      {"product 256 wraps to 0", [](PcxFixture& p) { p.bitsPerPixel = 16, p.nPlanes = 16; }, kBits},
      {"400 x 201 is above the size bound", [](PcxFixture& p) { p.xmax = 400, p.ymax = 200; },
       kSize},
      {"65535 x 65535", [](PcxFixture& p) { p.xmax = 65535, p.ymax = 65535; }, kSize},
  };
  for (const RefusalCase& c : cases) {
    PcxFixture pcx = PictureFixture(100, 100, PatternPixels(100, 100));
    c.change(pcx);
    const LoadResult result = Load(pcx.FileBytes());
    SCOPED_TRACE(c.what);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.rows[0], "Erreur lors de l'affichage de l'image PCX 'Quenabel.pcx' :");
    EXPECT_EQ(result.rows[1], Cp437("└> ") + Cp437(c.message) + ".");
    EXPECT_EQ(result.rows[2], "");
    // Every refusal comes before the first row is written, so the target keeps its fill.
    EXPECT_EQ(result.target, Bytes(10000, kUntouched));
    EXPECT_TRUE(result.memoryReleased);  // the reader never opened
  }
}

// The picture is given as last column and last row, as in the header, because a side of 65536
// would not fit in 16 bits.
struct SizeCase {
  const char* what;
  uint16_t xmax;
  uint16_t ymax;
  uint16_t targetWidth;
  uint16_t targetHeight;
  bool accepted;
};

// Pictures that pass the header's size bound yet are wider or taller than the target, or would
// not fit a 64 KB segment or the line buffer, are refused with the size message before anything
// is written.
TEST(LoadPcx, PictureThatDoesNotFitItsAreasIsRefusedBeforeAnythingIsWritten) {
  // The last row decides whether a picture passes the segment: it starts at 65436 and ends at
  // 65536 in the one case, exactly the end, but at 65537 in the other. For the line buffer, a run
  // of 63 begun on the last byte of a 29,122-byte line ends at 29,184; a width of 29,123 is padded
  // to 29,124 and would end at 29,186.
  const SizeCase cases[] = {
      {"320 x 200 in 320 x 200", 319, 199, 320, 200, true},
      {"256 x 256 in 256 x 256, a whole segment", 255, 255, 256, 256, true},
      {"50 x 50 in 100 x 100", 49, 49, 100, 100, true},
      {"100 x 101 in 100 x 100", 99, 100, 100, 100, false},
      {"101 x 100 in 100 x 100", 100, 99, 100, 100, false},
      {"256 x 257 passes the bound but not the segment", 255, 256, 256, 257, false},
      {"1 x 65535 in the tallest target", 0, 65534, 1, 65535, true},
      {"1 x 65536 is taller than any target", 0, 65535, 1, 65535, false},
      {"65536 wide is wider than any target", 65535, 0, 65535, 1, false},
      {"100 x 2 in a 65,436-wide target ends at the segment's end", 99, 1, 65436, 2, true},
      {"100 x 2 in a 65,437-wide target would pass the segment", 99, 1, 65437, 2, false},
      {"29,122 wide: the line and a final run just fit", 29121, 0, 30000, 1, true},
      {"29,123 wide: a final run could overshoot the line buffer", 29122, 0, 30000, 1, false},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t width = uint32_t{c.xmax} + 1;
    const uint32_t height = uint32_t{c.ymax} + 1;
    PcxFixture pcx;
    pcx.xmax = c.xmax;
    pcx.ymax = c.ymax;
    // The cap keeps the test files small for refused pictures; no accepted picture has more than
    // 65536 pixels, so the count below still holds for those.
    const uint32_t pictureBytes = std::min<uint32_t>(width * height, 65536);
    // The extra height bytes serve as pad bytes for odd widths: 1 x 65535 takes two bytes per
    // line, 131,070 in all. 31h is below C0h and so decodes as itself, and it differs from the
    // target's fill.
    pcx.data = Bytes(pictureBytes + height, 0x31);  // literal pixels, enough for every line
    const uint32_t targetSize = uint32_t{c.targetWidth} * c.targetHeight;
    const LoadResult result =
        Load(pcx.FileBytes(), c.targetWidth, c.targetHeight, FarPtr{0x2000, 0});
    if (c.accepted) {
      EXPECT_EQ(result.exitCode, -1);
      // Rows may be separated by gaps in a wider target, so the pixels are counted rather than
      // compared in place.
      EXPECT_EQ(static_cast<uint32_t>(std::count(result.target.begin(), result.target.end(), 0x31)),
                pictureBytes);
    } else {
      EXPECT_EQ(result.exitCode, 1);
      // This message is pure ASCII, so it needs no conversion.
      EXPECT_EQ(result.rows[1], Cp437("└> ") + kSize + ".");
      EXPECT_EQ(result.target, Bytes(targetSize, kUntouched));
    }
    EXPECT_TRUE(result.guardIntact);
  }
}

// The literals fill all but one byte of the line, then a run of 63 starts there: one byte belongs
// to the picture and 62 overshoot. The last target byte proves that the run was decoded, the guard
// that its surplus was not copied.
TEST(LoadPcx, FinalRunOvershootingTheWidestLineStaysInTheLineBuffer) {
  PcxFixture pcx;
  pcx.xmax = 29121;  // lines of 29,122 bytes
  pcx.data = Bytes(29121, 0x21);
  pcx.data.insert(pcx.data.end(), {0xFF, 0x22});  // 63 bytes from the last column
  const LoadResult result = Load(pcx.FileBytes(), 29122, 1, FarPtr{0x2000, 0});
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target.back(), 0x22);
  EXPECT_TRUE(result.guardIntact);
}

// The target as the loader should leave it for a picture of width x height in a target
// targetWidth wide: row r at byte r x targetWidth, every other byte as the target held it.
Bytes Placed(const Bytes& pixels, uint32_t width, uint32_t height, uint32_t targetWidth,
             uint32_t targetSize) {
  // The last row must end within targetSize: (height - 1) x targetWidth + width may not exceed it.
  Bytes expected(targetSize, kUntouched);
  for (uint32_t row = 0; row < height; ++row) {
    std::copy_n(pixels.begin() + row * width, width, expected.begin() + row * targetWidth);
  }
  return expected;
}

struct PlacementCase {
  const char* what;
  uint16_t width;
  uint16_t height;
};

TEST(LoadPcx, SmallerPictureSitsUnshearedInTheTargetsTopLeftCorner) {
  // All are narrower than the target or leave rows free, so rows packed one after another, or a
  // picture that clears the rest of the target, would fail the comparison.
  const PlacementCase cases[] = {
      {"60 x 40", 60, 40},
      {"odd width 61 x 3: the pad byte is not copied", 61, 3},
      {"100 wide, 1 high", 100, 1},
      {"1 wide, 100 high", 1, 100},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes pixels = PatternPixels(c.width, c.height);
    for (uint8_t& pixel : pixels) pixel %= 0xC0;  // every pixel a literal byte
    PcxFixture pcx = PictureFixture(c.width, c.height, Bytes{});
    for (uint32_t row = 0; row < c.height; ++row) {
      pcx.data.insert(pcx.data.end(), pixels.begin() + row * c.width,
                      pixels.begin() + (row + 1) * c.width);
      // The pad value DDh needs a run code in front because it is above C0h. No pixel can have
      // that value after the reduction above, so a copied pad byte cannot pass for a pixel.
      if (c.width % 2 == 1) pcx.data.insert(pcx.data.end(), {0xC1, 0xDD});  // the pad byte
    }
    const LoadResult result = Load(pcx.FileBytes(), 100, 100);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.target, Placed(pixels, c.width, c.height, 100, 10000));
    EXPECT_TRUE(result.guardIntact);
  }
}

TEST(LoadPcx, RowsAreWrittenFromTheTargetPointerItself) {
  const Bytes pixels = PatternPixels(10, 10);
  // The offset is not zero: a loader that used only the segment would write 48 bytes too early and
  // leave the end of the target unfilled.
  const LoadResult result =
      Load(PictureFixture(10, 10, pixels).FileBytes(), 10, 10, FarPtr{0x2000, 0x30});
  EXPECT_EQ(result.target, pixels);
  EXPECT_TRUE(result.guardIntact);
}

TEST(LoadPcx, MissingFileIsTheFileReportWithCode2) {
  // Load always writes a picture, so this test sets up the machine itself with an empty folder.
  TempFolder folder;
  TestMachine pc(InFolder(folder.path()));
  StartLoaderUnits();
  EXPECT_EQ(pc.Run([] { LoadPcx(FarPtr{0x2000, 0}, 100, 100, Cp437("Quenabel")); }), 2);
  EXPECT_EQ(Trimmed(pc.TextRow(0)), "Erreur lors de chargement d'une image PCX :");
  EXPECT_EQ(Trimmed(pc.TextRow(1)), Cp437("└> Fichier introuvable."));
  EXPECT_EQ(Trimmed(pc.TextRow(2)), "(fichier:'Quenabel.pcx')");
}

TEST(LoadPcx, TruncatedFileEndsInTheRuntimeStop) {
  const Bytes whole = PictureFixture(100, 100, PatternPixels(100, 100)).FileBytes();
  // A header and a palette need 128 + 768 = 896 bytes. The sizes stop short of the header, right
  // at its end, just after it, and finally one byte below that minimum.
  for (std::size_t size : {0u, 1u, 127u, 128u, 129u, 500u, 895u}) {
    SCOPED_TRACE(size);
    const LoadResult result =
        Load(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    // This is the runtime's own stop, with its message on standard output, not a refusal by the
    // loader, which would give exit code 1.
    EXPECT_EQ(result.exitCode, 100);
    EXPECT_EQ(result.standardOutput, "Runtime error 100.\r\n");
    EXPECT_TRUE(result.guardIntact);
  }
}

TEST(LoadPcx, HeaderAndPaletteAloneGiveABlankPicture) {
  // This is the smallest file that loads: there is no picture data at all, so every pixel reads as
  // 0. The zeros are really written, since the target held AAh before, and the palette is still
  // found: 80h >> 2 is 20h.
  PcxFixture pcx = PictureFixture(100, 100, Bytes{});
  pcx.marker = false;
  pcx.palette[0] = 0x80;
  const LoadResult result = Load(pcx.FileBytes());  // 896 bytes
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.target, Bytes(10000, 0));
  EXPECT_EQ(result.dac[0].red, 0x20);
}

}  // namespace

namespace {

TEST(ProjectPicture, LoadsAsAHundredSquareWithOneUniqueWhiteForTheCaptions) {
  const LoadResult result = Load(ReadWholeFile(ROTDEMO_SOURCE_DIR "/assets/Quenabel.pcx"));
  // Stops here on failure, because the palette and pixels checked below mean nothing without a
  // finished load.
  ASSERT_EQ(result.exitCode, -1);
  EXPECT_TRUE(result.guardIntact);
  auto sum = [](const DacColour& c) { return c.red + c.green + c.blue; };
  EXPECT_EQ(result.dac[255], (DacColour{63, 63, 63}));
  // Three components of 63 add up to 189, so a smaller sum means that no entry but 255 is full
  // white.
  for (int i = 0; i < 255; ++i) EXPECT_LT(sum(result.dac[i]), 189) << i;
  // The target holds palette indices, so this counts pixels that use entry 255.
  EXPECT_GT(std::count(result.target.begin(), result.target.end(), 255), 0);  // white is drawn
}

}  // namespace
