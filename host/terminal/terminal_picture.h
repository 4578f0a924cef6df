// The emulated PC's screen as terminal cells: mode 13h drawn by libchafa with block symbols in
// the 4:3 shape of a CRT, fitted to the space it is given; the text screen as its own cells,
// the code page 437 glyphs as Unicode, in the colours of the DAC; any other mode black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/screen_state.h"
#include "host/core/screen_tracker.h"
#include "host/terminal/terminal_cells.h"

struct ChafaSymbolMap;  // libchafa's, a typedef of this struct

// Pixel graphics a terminal draws: sixels (foot, mlterm, WezTerm...) or kitty's protocol.
enum class PixelGraphics { kNone, kSixels, kKitty };

// What the terminal can draw, as libchafa's database knows it from the environment (TERM,
// COLORTERM, the terminal programs' own variables).
struct TerminalAbilities {
  ColourDepth depth = ColourDepth::k256;
  bool quadrants = true;  // the block elements beyond half blocks (not the Linux console's font)
  // Only where the terminal is known to draw them, and never inside tmux or screen, which would
  // pass them on to a terminal they do not know.
  PixelGraphics pixels = PixelGraphics::kNone;
};

TerminalAbilities DetectTerminalAbilities(char** environment);

struct CellArea {
  int column = 1;  // 1-based, the top left cell
  int row = 1;
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CellArea&, const CellArea&) = default;
};

// The largest area of the 4:3 shape within columns x rows, centred, for cells of the given pixel
// size (a terminal that does not tell is taken to have cells twice as tall as wide).
CellArea FitFourByThree(int columns, int rows, int cellWidth, int cellHeight);

// The text screen's area within columns x rows: centred, its top left kept where it does not fit.
CellArea FitTextScreen(int columns, int rows);

// What differs from the screen whose cells were made last: everything, or in mode 13h only the
// pixels of a rectangle (none when it is empty).
struct PictureChange {
  bool everything = true;
  PixelRectangle pixels;
};

class TerminalPicture {
 public:
  explicit TerminalPicture(const TerminalAbilities& abilities);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  // The cells of screen in an area of that size (the text screen cut to it); in mode 13h only
  // those over the pixels that changed are made again, when the size is the same as before.
  const CellGrid& Cells(const ScreenState& screen, int columns, int rows,
                        const PictureChange& change = {});

 private:
  struct CellRect {
    int left = 0;  // cells, the right and bottom ones excluded
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  void GraphicsCells(const ScreenState& screen, int columns, int rows, const PictureChange& change);
  void DrawCells(const ScreenState& screen, CellGrid& grid, const CellRect& rect);

  ChafaSymbolMap* symbols_ = nullptr;
  // The cells last made, which a new picture makes again only where it differs.
  CellGrid last_;
  bool lastIsGraphics_ = false;
  std::vector<uint32_t> pixels_;  // the scaled pixels given to libchafa
};

// Mode 13h's screen as one picture of pixel graphics, columns x rows cells of cellWidth x
// cellHeight pixels, scaled by nearest neighbour: the bytes to write with the cursor at the
// picture's top left cell. Empty for PixelGraphics::kNone or an empty size.
std::string PixelPicture(const ScreenState& screen, PixelGraphics graphics, int columns, int rows,
                         int cellWidth, int cellHeight);

// Where the cursor of a text screen is, when it shows (row-major cell index), or -1.
int ShownTextCursor(const ScreenState& screen);
