// A grid of terminal cells (a character and two colours each) and the bytes that turn what a
// terminal shows into another grid: only the cells that differ are written, with the cursor
// moved and the colours set only where they must be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How many colours the terminal draws: 24-bit, the 256 of xterm's palette, or the 16 of ANSI.
enum class ColourDepth { kDirect, k256, k16 };

struct TerminalCell {
  char32_t glyph = U' ';
  uint32_t foreground = 0;  // 0xRRGGBB
  uint32_t background = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

struct CellGrid {
  int columns = 0;
  int rows = 0;
  std::vector<TerminalCell> cells;  // row-major

  CellGrid() = default;
  CellGrid(int columnCount, int rowCount)
      : columns(columnCount),
        rows(rowCount),
        cells(static_cast<std::size_t>(columnCount) * static_cast<std::size_t>(rowCount)) {}
  TerminalCell& At(int column, int row) {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
  const TerminalCell& At(int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// The SGR parameters of a colour at a depth, for the foreground or the background: "38;2;R;G;B",
// "48;5;N", "31", "102"...
std::string ColourParameters(uint32_t rgb, ColourDepth depth, bool background);

// The bytes that change a terminal showing shown at (column, row) (1-based, the grid's top left)
// into showing wanted, the same size. An empty shown (a cleared screen, the first frame) writes
// every cell. The colours in effect afterwards are left set.
std::string CellUpdate(const CellGrid& shown, const CellGrid& wanted, int column, int row,
                       ColourDepth depth);

// UTF-8 of a character.
void AppendUtf8(std::string& text, char32_t character);
