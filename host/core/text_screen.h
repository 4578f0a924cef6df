// The 80 x 25 colour text screen as the host reads it after (or during) a run, and its
// rendering for a terminal: code page 437 to UTF-8, with ANSI colours when wanted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

struct TextScreen {
  std::array<uint8_t, kTextColumns * kTextRows * 2> cells{};  // character, attribute, ...

  uint8_t Character(int row, int column) const { return cells[(row * kTextColumns + column) * 2]; }
  uint8_t Attribute(int row, int column) const {
    return cells[(row * kTextColumns + column) * 2 + 1];
  }
};

// UTF-8 of the character that a cell shows (00h shown as a space).
std::string CellUtf8(uint8_t character);

// The rows from the top down to the last one that shows anything, one line each, trailing blanks
// left off. With colour, each change of attribute is an ANSI SGR sequence (foreground, the
// background of bits 4 to 6, blink for bit 7) and every line ends with a reset. Empty when the
// whole screen is blank.
std::string TerminalText(const TextScreen& screen, bool colour);
