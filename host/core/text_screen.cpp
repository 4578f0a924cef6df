#include "host/core/text_screen.h"

#include <algorithm>

#include "platform/text.h"

namespace {

// A cell shows nothing when its character draws no pixel and its background is black.
bool IsBlank(uint8_t character, uint8_t attribute) {
  const bool emptyGlyph = character == 0x00 || character == 0x20 || character == 0xFF;
  return emptyGlyph && (attribute & 0x70) == 0;
}

// The columns of the row up to its last non-blank cell.
int UsedColumns(const TextScreen& screen, int row) {
  int used = kTextColumns;
  while (used > 0 && IsBlank(screen.Character(row, used - 1), screen.Attribute(row, used - 1))) {
    --used;
  }
  return used;
}

// ANSI numbers its colours red 1, green 2, blue 4; the PC's attributes blue 1, green 2, red 4.
int AnsiColour(int pcColour) {
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

std::string SgrFor(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((foreground < 8 ? 30 : 90) + AnsiColour(foreground & 7));
  sgr += ';';
  sgr += std::to_string(40 + AnsiColour(background));
  if (attribute & 0x80) sgr += ";5";
  return sgr + "m";
}

}  // namespace

std::string CellUtf8(uint8_t character) {
  if (character == 0x00) return " ";
  return Utf8FromCp437(std::string(1, static_cast<char>(character)));
}

std::string TerminalText(const TextScreen& screen, bool colour) {
  int rows = kTextRows;
  while (rows > 0 && UsedColumns(screen, rows - 1) == 0) --rows;
  std::string text;
  for (int row = 0; row < rows; ++row) {
    const int columns = UsedColumns(screen, row);
    int currentAttribute = -1;
    for (int column = 0; column < columns; ++column) {
      const uint8_t attribute = screen.Attribute(row, column);
      if (colour && attribute != currentAttribute) {
        text += SgrFor(attribute);
        currentAttribute = attribute;
      }
      text += CellUtf8(screen.Character(row, column));
    }
    if (colour && currentAttribute >= 0) text += "\x1b[0m";
    text += "\n";
  }
  return text;
}
