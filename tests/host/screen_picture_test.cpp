// What the window shows: mode 13h through the DAC, the text screen from the ROM font with its
// colours, cursor and blinking, and the 4:3 placement at an integer scale.
#include "host/core/screen_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "host/window/window_display.h"

namespace {

// Gives each channel its own pattern, so that swapped channels or a wrong entry show: entry 20 is
// red 20, green 140 % 64 = 12, blue 43. All values stay within the DAC's 0 to 63. Entries 64 apart
// are equal, but the first 64, where the text colours lie, all differ.
DacPalette TestPalette() {
  DacPalette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64),
                  static_cast<uint8_t>(63 - i % 64)};
  }
  return palette;
}

// A pixel is opaque alpha in the top byte, then red, green and blue downwards. This relies on
// Dac6To8, which has a test of its own against fixed numbers.
uint32_t Expected(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | uint32_t{Dac6To8(red)} << 16 | uint32_t{Dac6To8(green)} << 8 | Dac6To8(blue);
}

TEST(ScreenPictureTest, Dac6To8SpreadsSixBitsOverTheFullRange) {
  EXPECT_EQ(Dac6To8(0), 0);
  EXPECT_EQ(Dac6To8(1), 4);
  EXPECT_EQ(Dac6To8(32), 130);
  EXPECT_EQ(Dac6To8(63), 255);
}

TEST(ScreenPictureTest, GraphicsPixelsGoThroughTheDacAndThePixelMask) {
  std::vector<uint8_t> screen(320 * 200);
  // 31 is odd, so 256 pixels in a row hold each byte value once and the whole palette is used.
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 31);
  const DacPalette palette = TestPalette();
  const Picture full = GraphicsPicture(screen.data(), MaskedPalette(palette, 0xFF));
  ASSERT_EQ(full.width, 320);
  ASSERT_EQ(full.height, 200);
  ASSERT_EQ(full.pixels.size(), screen.size());
  const Picture masked = GraphicsPicture(screen.data(), MaskedPalette(palette, 0x0F));
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const DacColour& c = palette[screen[i]];
    ASSERT_EQ(full.pixels[i], Expected(c.red, c.green, c.blue)) << i;
    // The mask is applied to the pixel value before the palette lookup: pixel 1 holds 31, so it
    // shows entry 31 unmasked and entry 15 under 0x0F.
    const DacColour& m = palette[screen[i] & 0x0F];
    ASSERT_EQ(masked.pixels[i], Expected(m.red, m.green, m.blue)) << i;
  }
}

TEST(ScreenPictureTest, TextColoursUseTheVgaAttributeRouting) {
  // Colour 6 goes to entry 20 and colours 8 to 15 go to 56 to 63, so an attribute colour cannot
  // serve as a DAC index directly.
  const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(TextColourDacIndex(c), expected[c]) << c;
}

struct TextFixture {
  TextScreen screen;
  // 256 glyphs of 8 bytes, one byte for each glyph row; the glyph of code c starts at c * 8.
  std::array<uint8_t, 2048> font{};
  DacPalette palette = TestPalette();

  TextFixture() {
    // Code 1: a distinct pattern in each glyph row, so that row doubling and bit order show.
    for (int row = 0; row < 8; ++row) font[8 + row] = static_cast<uint8_t>(0x80 >> row | 0x01);
    for (int cell = 0; cell < 2000; ++cell) screen.cells[cell * 2 + 1] = 0x07;
  }
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    // Two bytes to a cell, character then attribute: row 3, column 5 is cell 245, at bytes 490 and
    // 491.
    screen.cells[(row * 80 + column) * 2] = character;
    screen.cells[(row * 80 + column) * 2 + 1] = attribute;
  }
  uint32_t Colour(int attributeColour) const {
    const DacColour& c = palette[TextColourDacIndex(attributeColour)];
    return Expected(c.red, c.green, c.blue);
  }
};

// The 8 x 16 pixels of a cell, row by row.
std::vector<uint32_t> CellPixels(const Picture& picture, int row, int column) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // A text row takes 16 picture rows of 640 pixels: the last pixel of cell (24, 79) is 399 *
      // 640 + 639 = 255999, the end of a 640 x 400 picture.
      pixels.push_back(picture.pixels[(row * 16 + y) * 640 + column * 8 + x]);
    }
  }
  return pixels;
}

std::vector<uint32_t> ExpectedCell(const std::array<uint8_t, 2048>& font, uint8_t character,
                                   uint32_t foreground, uint32_t background, bool glyph,
                                   bool underline) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // y / 2 shows each of the 8 glyph rows twice, the top bit is the leftmost pixel, and the
      // underline fills rows 14 and 15 across the full width.
      const bool lit =
          (glyph && (font[character * 8 + y / 2] & (0x80 >> x))) || (underline && y >= 14);
      pixels.push_back(lit ? foreground : background);
    }
  }
  return pixels;
}

TEST(ScreenPictureTest, TextCellsShowTheGlyphRowsTwiceInTheirColours) {
  TextFixture f;
  f.Put(0, 0, 1, 0x1E);    // yellow on blue
  f.Put(24, 79, 1, 0x6C);  // light red on brown
  // Cell 2000 is one past the last of 80 x 25, so the cursor lies on no cell.
  const Picture picture = TextPicture(f.screen, f.palette, f.font, {2000, false, true});
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  EXPECT_EQ(CellPixels(picture, 0, 0),
            ExpectedCell(f.font, 1, f.Colour(14), f.Colour(1), true, false));
  EXPECT_EQ(CellPixels(picture, 24, 79),
            ExpectedCell(f.font, 1, f.Colour(12), f.Colour(6), true, false));
  EXPECT_EQ(CellPixels(picture, 12, 40), ExpectedCell(f.font, 0, 0, f.Colour(0), false, false));
}

TEST(ScreenPictureTest, CursorIsAnUnderlineInTheLastTwoRowsWhileShown) {
  TextFixture f;
  f.Put(3, 5, 1, 0x0A);
  const uint16_t cell = 3 * 80 + 5;
  const Picture shown = TextPicture(f.screen, f.palette, f.font, {cell, true, true});
  EXPECT_EQ(CellPixels(shown, 3, 5),
            ExpectedCell(f.font, 1, f.Colour(10), f.Colour(0), true, true));
  const Picture hidden = TextPicture(f.screen, f.palette, f.font, {cell, false, true});
  EXPECT_EQ(CellPixels(hidden, 3, 5),
            ExpectedCell(f.font, 1, f.Colour(10), f.Colour(0), true, false));
}

TEST(ScreenPictureTest, BlinkAttributeHidesTheGlyphInTheOffPhaseOverTheLowBackground) {
  TextFixture f;
  f.Put(1, 1, 1, 0xCE);  // blinking yellow on red (bit 7 blinks; background is colour 4)
  const Picture on = TextPicture(f.screen, f.palette, f.font, {2000, false, true});
  EXPECT_EQ(CellPixels(on, 1, 1), ExpectedCell(f.font, 1, f.Colour(14), f.Colour(4), true, false));
  // Bit 7 of 0xCE must not count as a bright background: the cell falls back to colour 4, not 12.
  const Picture off = TextPicture(f.screen, f.palette, f.font, {2000, false, false});
  EXPECT_EQ(CellPixels(off, 1, 1),
            ExpectedCell(f.font, 1, f.Colour(14), f.Colour(4), false, false));
}

TEST(ScreenPictureTest, BlinkPhasesFollowTheVgaFrameCounter) {
  struct PhaseCase {
    uint64_t retrace;
    bool cursor;
    bool characters;
  };
  // The cursor flips every 8 retraces and the characters every 16, so the two go through four
  // combinations in 32: at 24 both are hidden, at 32 both are back.
  const PhaseCase cases[] = {{0, true, true},    {7, true, true},   {8, false, true},
                             {15, false, true},  {16, true, false}, {24, false, false},
                             {31, false, false}, {32, true, true}};
  for (const PhaseCase& c : cases) {
    ScreenState screen;
    screen.cursor.cell = 42;
    screen.blink = BlinkPhaseAt(c.retrace);
    const TextView view = TextViewOf(screen);
    EXPECT_EQ(view.cursorShown, c.cursor) << c.retrace;
    EXPECT_EQ(view.blinkingShown, c.characters) << c.retrace;
    EXPECT_EQ(view.cursorCell, 42);
    // Switched off, the cursor has to stay hidden even in the phases that would show it.
    screen.cursor.enabled = false;
    EXPECT_FALSE(TextViewOf(screen).cursorShown);
  }
}

TEST(WindowPlacementTest, PictureTakesTheLargestIntegerScaleOf4By3Centred) {
  struct PlacementCase {
    int width, height;
    WindowDisplay::Rect rect;
  };
  // The unit is 320 x 240 and the smaller of the two whole scales counts: 1920 x 1080 allows 6 and
  // 4, so 4 gives 1280 x 960, with 320 and 60 left on each side. At width 639 the half pixel of
  // 159.5 is dropped. The scale does not go below 1, so a 200 x 100 window gets negative offsets
  // and shows the middle of the picture.
  const PlacementCase cases[] = {
      {960, 720, {0, 0, 960, 720}},       {1000, 800, {20, 40, 960, 720}},
      {1920, 1080, {320, 60, 1280, 960}}, {639, 2000, {159, 880, 320, 240}},
      {200, 100, {-60, -70, 320, 240}},
  };
  for (const PlacementCase& c : cases) {
    const WindowDisplay::Rect rect = WindowDisplay::PictureRect(c.width, c.height);
    EXPECT_EQ(rect.x, c.rect.x) << c.width << "x" << c.height;
    EXPECT_EQ(rect.y, c.rect.y) << c.width << "x" << c.height;
    EXPECT_EQ(rect.width, c.rect.width) << c.width << "x" << c.height;
    EXPECT_EQ(rect.height, c.rect.height) << c.width << "x" << c.height;
  }
}

}  // namespace
