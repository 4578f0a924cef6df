// The terminal's cells: only what differs is written, the colours as the terminal's depth draws
// them; the picture's place in the terminal; the screen as cells, drawn again in part as it
// would be drawn whole.
#include "host/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "host/terminal/terminal_picture.h"
#include "platform/pc_map.h"

namespace {

CellGrid Filled(int columns, int rows, uint32_t background) {
  CellGrid grid(columns, rows);
  for (TerminalCell& cell : grid.cells) cell.background = background;
  return grid;
}

TEST(TerminalCellsTest, AFirstFrameWritesEveryCellAndAnUnchangedOneNothing) {
  const CellGrid grid = Filled(3, 2, 0x102030);
  const std::string first = CellUpdate(CellGrid(), grid, 5, 7, ColourDepth::kDirect);
  // Placed once per row, the colour set once: a space shows no foreground.
  EXPECT_EQ(first, "\x1b[7;5H\x1b[48;2;16;32;48m   \x1b[8;5H   ");
  EXPECT_EQ(CellUpdate(grid, grid, 5, 7, ColourDepth::kDirect), "");
}

TEST(TerminalCellsTest, OnlyTheCellsThatDifferAreWritten) {
  const CellGrid shown = Filled(4, 2, 0);
  CellGrid wanted = shown;
  wanted.At(2, 1) = TerminalCell{U'▀', 0xFF0000, 0x0000FF};
  wanted.At(3, 1) = TerminalCell{U'▄', 0xFF0000, 0x0000FF};
  EXPECT_EQ(CellUpdate(shown, wanted, 1, 1, ColourDepth::kDirect),
            "\x1b[2;3H\x1b[38;2;255;0;0;48;2;0;0;255m▀▄");
}

TEST(TerminalCellsTest, ColoursThatLookAlikeAtTheTerminalsDepthAreNotWrittenAgain) {
  const CellGrid shown = Filled(2, 1, 0xFF0000);
  const CellGrid nearly = Filled(2, 1, 0xFA0302);
  EXPECT_EQ(CellUpdate(shown, nearly, 1, 1, ColourDepth::k256), "");
  EXPECT_EQ(CellUpdate(shown, nearly, 1, 1, ColourDepth::k16), "");
  EXPECT_NE(CellUpdate(shown, nearly, 1, 1, ColourDepth::kDirect), "");
}

struct ColourCase {
  uint32_t rgb;
  ColourDepth depth;
  bool background;
  const char* parameters;
};

TEST(TerminalCellsTest, ColoursAreWrittenForTheTerminalsDepth) {
  const ColourCase cases[] = {
      {0x123456, ColourDepth::kDirect, false, "38;2;18;52;86"},
      {0x123456, ColourDepth::kDirect, true, "48;2;18;52;86"},
      {0xFF0000, ColourDepth::k256, false, "38;5;196"},  // the cube's red
      {0x000000, ColourDepth::k256, true, "48;5;16"},
      {0x808080, ColourDepth::k256, true, "48;5;244"},  // a grey, nearer than the cube's
      {0xFFFFFF, ColourDepth::k256, false, "38;5;231"},
      {0x0000EE, ColourDepth::k16, false, "34"},
      {0xFF0000, ColourDepth::k16, true, "101"},  // bright red
      {0x000000, ColourDepth::k16, true, "40"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ColourParameters(c.rgb, c.depth, c.background), c.parameters) << std::hex << c.rgb;
  }
}

struct FitCase {
  int columns, rows, cellWidth, cellHeight;
  CellArea area;
};

TEST(TerminalCellsTest, ThePictureKeepsTheFourByThreeShapeCentred) {
  const FitCase cases[] = {
      // Cells twice as tall as wide (and a terminal that does not tell): 8/3 as many columns.
      {200, 59, 0, 0, {22, 1, 157, 59}},   {80, 23, 0, 0, {10, 1, 61, 23}},
      {40, 40, 0, 0, {1, 13, 40, 15}},  // too narrow: the width decides
      {200, 59, 10, 20, {22, 1, 157, 59}}, {100, 30, 10, 10, {31, 1, 40, 30}},  // square cells
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitFourByThree(c.columns, c.rows, c.cellWidth, c.cellHeight), c.area)
        << c.columns << " x " << c.rows;
  }
  EXPECT_EQ(FitTextScreen(100, 29), (CellArea{11, 3, 80, 25}));
  EXPECT_EQ(FitTextScreen(60, 20), (CellArea{1, 1, 60, 20}));  // its top left kept
}

ScreenState TextModeScreen() {
  ScreenState screen;
  screen.mode = kTextMode;
  for (int i = 0; i < 16; ++i) screen.palette[i] = DacColour{0, 0, 0};
  screen.palette[4] = DacColour{42, 0, 0};     // red
  screen.palette[63] = DacColour{63, 63, 63};  // bright white, colour 15
  return screen;
}

TEST(TerminalCellsTest, TheTextScreenIsItsCharactersInTheirColours) {
  ScreenState screen = TextModeScreen();
  screen.text.cells[0] = 0x82;  // é
  screen.text.cells[1] = 0x4F;  // white on red
  screen.text.cells[2] = 0xC0;  // └
  screen.text.cells[3] = 0x8F;  // blinking white on black
  TerminalPicture picture(TerminalAbilities{});
  CellGrid cells = picture.Cells(screen, 80, 25);
  EXPECT_EQ(cells.At(0, 0), (TerminalCell{U'é', 0xFFFFFF, 0xAA0000}));
  EXPECT_EQ(cells.At(1, 0), (TerminalCell{U'└', 0xFFFFFF, 0x000000}));
  screen.blink.charactersOn = false;
  cells = picture.Cells(screen, 80, 25);
  EXPECT_EQ(cells.At(1, 0).glyph, U' ');
  // Cut to a smaller area from its top left.
  EXPECT_EQ(picture.Cells(screen, 40, 10).At(0, 0).glyph, U'é');
}

ScreenState GraphicsScreen(int shift) {
  ScreenState screen;
  screen.mode = kGraphicsMode;
  screen.graphics.assign(kGraphicsScreenBytes, 0);
  for (int i = 0; i < 256; ++i) {
    screen.palette[i] = DacColour{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                                  static_cast<uint8_t>((i * 7) % 64)};
  }
  // A square of varied colours, moved by shift.
  for (int y = 50; y < 130; ++y) {
    for (int x = 100 + shift; x < 180 + shift; ++x) {
      screen.graphics[y * 320 + x] = static_cast<uint8_t>(1 + (x * 3 + y * 5) % 255);
    }
  }
  return screen;
}

TEST(TerminalCellsTest, APictureDrawnAgainWhereItChangedIsThePictureDrawnWhole) {
  ScreenTracker tracker;
  tracker.Take(GraphicsScreen(0));
  TerminalPicture drawnInPart(TerminalAbilities{});
  drawnInPart.Cells(tracker.Screen(), 90, 34);
  tracker.Take(GraphicsScreen(7));
  const std::optional<PixelRectangle> changed = tracker.ColourChange();
  ASSERT_TRUE(changed);
  EXPECT_LT(changed->width * changed->height, 320 * 200 / 4);  // a part, not the whole
  const CellGrid inPart =
      drawnInPart.Cells(tracker.Screen(), 90, 34, PictureChange{false, *changed});
  TerminalPicture drawnWhole(TerminalAbilities{});
  const CellGrid whole = drawnWhole.Cells(GraphicsScreen(7), 90, 34);
  ASSERT_EQ(inPart.cells.size(), whole.cells.size());
  EXPECT_TRUE(inPart.cells == whole.cells);
  // And the picture is there: coloured cells inside the square, black outside.
  EXPECT_NE(whole.At(45, 15).background | whole.At(45, 15).foreground, 0u);
  EXPECT_EQ(whole.At(2, 2), (TerminalCell{U' ', 0, 0}));
}

}  // namespace
