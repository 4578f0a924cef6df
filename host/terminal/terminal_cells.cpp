/*
 * Turns the difference between two grids of cells into the escape sequences that redraw a
 * terminal. CellUpdate walks the wanted grid row by row, skips cells that LookAlike finds
 * unchanged, and writes the rest with as few cursor moves and colour changes as it can. Colours
 * are compared as the terminal's depth would draw them, through the same nearest-colour searches
 * that ColourParameters uses to write them, so the comparison and the output agree. Nothing is
 * kept between calls: the caller holds the shown grid.
 */
#include "host/terminal/terminal_cells.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace {

int Red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

// At most 3 * 255 * 255 = 195075, well within an int.
int SquaredDistance(uint32_t a, uint32_t b) {
  const int red = Red(a) - Red(b);
  const int green = Green(a) - Green(b);
  const int blue = Blue(a) - Blue(b);
  return red * red + green * green + blue * blue;
}

// xterm's 6 x 6 x 6 colour cube: the levels of each component.
constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

// A tie keeps the lower level: 115 is 20 from both 95 and 135, and gives 95.
int NearestCubeLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// The nearest of xterm's 256 colours among the cube (16 to 231) and the greys (232 to 255).
int Nearest256(uint32_t rgb) {
  const int r = NearestCubeLevel(Red(rgb));
  const int g = NearestCubeLevel(Green(rgb));
  const int b = NearestCubeLevel(Blue(rgb));
  const auto cube =
      static_cast<uint32_t>(kCubeLevels[r] << 16 | kCubeLevels[g] << 8 | kCubeLevels[b]);
  const int average = (Red(rgb) + Green(rgb) + Blue(rgb)) / 3;
  // The greys run from 8 to 238 in steps of 10, so averages outside that range are clamped to the
  // end steps.
  const int greyStep = average < 8 ? 0 : average > 238 ? 23 : (average - 8) / 10;
  const int greyLevel = 8 + greyStep * 10;
  const auto grey = static_cast<uint32_t>(greyLevel << 16 | greyLevel << 8 | greyLevel);
  // For 0x808080 the grey is exact (step 12, level 128) while the cube's best is 135 each, 147
  // away, so the result is 244. On a tie the cube wins.
  if (SquaredDistance(rgb, grey) < SquaredDistance(rgb, cube)) return 232 + greyStep;
  return 16 + 36 * r + 6 * g + b;
}

// The 16 ANSI colours as xterm draws them, in ANSI's order (red 1, green 2, blue 4).
constexpr std::array<uint32_t, 16> kAnsiColours{
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The lowest index wins a tie. 0x0000AA gives 4: 0x0000EE is 68 * 68 = 4624 away, black 28900.
int Nearest16(uint32_t rgb) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int distance = SquaredDistance(rgb, kAnsiColours[static_cast<std::size_t>(i)]);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The colour a terminal actually draws for rgb at a depth: cells that look the same there are
// not written again.
uint32_t DrawnColour(uint32_t rgb, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kDirect:
      return rgb;
    case ColourDepth::k256:
      // The bit above the 24 of a colour marks a palette number, so index 16 becomes 0x1000010 and
      // cannot be taken for an rgb value.
      return 0x1000000u | static_cast<uint32_t>(Nearest256(rgb));
    case ColourDepth::k16:
      return 0x1000000u | static_cast<uint32_t>(Nearest16(rgb));
  }
  return rgb;
}

bool LookAlike(const TerminalCell& a, const TerminalCell& b, ColourDepth depth) {
  if (a.glyph != b.glyph) return false;
  if (DrawnColour(a.foreground, depth) != DrawnColour(b.foreground, depth)) {
    // A space shows no foreground.
    if (a.glyph != U' ') return false;
  }
  return DrawnColour(a.background, depth) == DrawnColour(b.background, depth);
}

void AppendNumber(std::string& text, int number) { text += std::to_string(number); }

}  // namespace

std::string ColourParameters(uint32_t rgb, ColourDepth depth, bool background) {
  std::string text;
  switch (depth) {
    case ColourDepth::kDirect:
      text = background ? "48;2;" : "38;2;";
      AppendNumber(text, Red(rgb));
      text += ';';
      AppendNumber(text, Green(rgb));
      text += ';';
      AppendNumber(text, Blue(rgb));
      break;
    case ColourDepth::k256:
      text = background ? "48;5;" : "38;5;";
      AppendNumber(text, Nearest256(rgb));
      break;
    case ColourDepth::k16: {
      const int pen = Nearest16(rgb);
      // Pens 8 to 15 have their own bright ranges: pen 10 as a background is 100 + 2 = 102, pen 1
      // as a foreground 30 + 1 = 31.
      const int base = pen < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      AppendNumber(text, base + pen % 8);
      break;
    }
  }
  return text;
}

// The lead byte tells the length, and each following byte carries six bits: U+2588 becomes E2 96
// 88.
void AppendUtf8(std::string& text, char32_t character) {
  const auto c = static_cast<uint32_t>(character);
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string CellUpdate(const CellGrid& shown, const CellGrid& wanted, int column, int row,
                       ColourDepth depth) {
  // With different sizes shown is never indexed, which lets a caller pass an empty grid after a
  // clear.
  const bool everything = shown.columns != wanted.columns || shown.rows != wanted.rows;
  std::string bytes;
  // The pen and the cursor as the terminal has them; unknown at the start.
  uint32_t foreground = 0xFFFFFFFF;
  // No 0xRRGGBB colour is drawn as this value at any depth, so the first cell written always sets
  // its background.
  uint32_t background = 0xFFFFFFFF;
  int cursorColumn = -1;
  int cursorRow = -1;
  for (int y = 0; y < wanted.rows; ++y) {
    for (int x = 0; x < wanted.columns; ++x) {
      const TerminalCell& cell = wanted.At(x, y);
      if (!everything && LookAlike(shown.At(x, y), cell, depth)) continue;
      // Neighbouring changed cells share one move. A new row always needs its own, since the grid
      // may be narrower than the terminal.
      if (cursorRow != y || cursorColumn != x) {
        bytes += "\x1b[";
        AppendNumber(bytes, row + y);
        bytes += ';';
        AppendNumber(bytes, column + x);
        bytes += 'H';
      }
      const uint32_t drawnForeground = DrawnColour(cell.foreground, depth);
      const uint32_t drawnBackground = DrawnColour(cell.background, depth);
      // A space leaves the tracked foreground alone too, so the next visible glyph is still
      // compared with what the terminal really has.
      const bool newForeground = drawnForeground != foreground && cell.glyph != U' ';
      const bool newBackground = drawnBackground != background;
      if (newForeground || newBackground) {
        bytes += "\x1b[";
        if (newForeground) bytes += ColourParameters(cell.foreground, depth, false);
        if (newForeground && newBackground) bytes += ';';
        if (newBackground) bytes += ColourParameters(cell.background, depth, true);
        bytes += 'm';
        if (newForeground) foreground = drawnForeground;
        if (newBackground) background = drawnBackground;
      }
      AppendUtf8(bytes, cell.glyph);
      // Counts on each glyph advancing the cursor by exactly one column.
      cursorColumn = x + 1;
      cursorRow = y;
    }
  }
  // Empty when no cell looks different; TerminalDisplay::Draw then leaves the text cursor as it
  // is.
  return bytes;
}
