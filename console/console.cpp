// The console keeps no cursor of its own: the BIOS cursor bytes of page 0 are the cursor, and
// every move also goes to the CRT controller so the hardware cursor marks the next cell.
#include "console/console.h"

#include <cstring>

#include "platform/pc.h"
#include "platform/registers.h"

uint8_t TextAttribute = 7;

namespace {

constexpr uint8_t kDefaultAttribute = 0x07;
constexpr uint8_t kBlank = 0x20;
constexpr uint32_t kColumns = 80;
constexpr uint32_t kRows = 25;
constexpr uint32_t kRowBytes = kColumns * 2;                // 160
constexpr uint32_t kScreenEnd = kRows * kRowBytes;          // 4000
constexpr uint32_t kLastRowStart = kScreenEnd - kRowBytes;  // 3840
constexpr uint16_t kSetTextMode = 0x0003;  // AH=00h set mode, AL=03h 80 x 25 colour text

constexpr FarPtr kCursorColumnByte{kBiosDataSegment, kBdaCursorColumn};
constexpr FarPtr kCursorRowByte{kBiosDataSegment, kBdaCursorRow};

uint8_t* TextScreen() { return MemoryAt(kTextScreen, kTextScreenBytes); }

// One 16-bit OUT per register: index in the low byte, value in the high byte.
void WriteCursorRegisters(uint16_t cell) {
  PortOutWord(kCrtcIndex, MakeWord(HighByte(cell), kCrtcCursorLocationHigh));
  PortOutWord(kCrtcIndex, MakeWord(LowByte(cell), kCrtcCursorLocationLow));
}

uint32_t CursorOffset() {
  return uint32_t{PeekByte(kCursorRowByte)} * kRowBytes + uint32_t{PeekByte(kCursorColumnByte)} * 2;
}

// Stores count characters of text from index first on, each with attribute, from pos on.
uint32_t StoreCells(const Text& text, std::size_t first, std::size_t count, uint8_t attribute,
                    uint32_t pos) {
  uint8_t* screen = TextScreen();
  for (std::size_t i = first; i < first + count; ++i) {
    screen[pos] = static_cast<uint8_t>(text[i]);
    screen[pos + 1] = attribute;
    pos += 2;
  }
  return pos;
}

// Stores the text from the cursor on, scrolling whenever it would reach or pass the screen end;
// gives the offset after its last cell. A cursor placed beyond the screen end (a column past
// 79 on the last rows) scrolls until the text's start lies on the screen again.
uint32_t StoreText(const Text& wholeText, uint8_t attribute) {
  const Text text = Cut(wholeText);
  std::size_t first = 0;
  std::size_t left = text.size();
  uint32_t pos = CursorOffset();
  while (pos + 2 * left >= kScreenEnd) {
    const std::size_t cellsToEnd = pos < kScreenEnd ? (kScreenEnd - pos) / 2 : 0;
    pos = StoreCells(text, first, cellsToEnd, attribute, pos);
    ConsoleScrollUp();
    pos -= kRowBytes;
    first += cellsToEnd;
    left -= cellsToEnd;
  }
  return StoreCells(text, first, left, attribute, pos);
}

// The line end of ConsoleWriteLn: a text that ended exactly at a row's end is already at the
// start of the next row, so no further break is made.
void ConsoleEndLine(uint32_t pos) {
  uint32_t column = (pos % kRowBytes) / 2;
  uint32_t row = pos / kRowBytes;
  if (column != 0) {
    column = 0;
    ++row;
    if (row >= kRows) {
      ConsoleScrollUp();
      row = kRows - 1;
    }
  }
  ConsoleSetCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

}  // namespace

void InitConsole() { TextAttribute = kDefaultAttribute; }

void ConsoleTextMode() {
  Registers regs;
  regs.ax = kSetTextMode;
  Intr(kVideoBiosInterrupt, regs);
  TextAttribute = kDefaultAttribute;
}

void ConsoleSetCursor(uint8_t column, uint8_t row) {
  PokeByte(kCursorColumnByte, column);
  PokeByte(kCursorRowByte, row);
  WriteCursorRegisters(static_cast<uint16_t>(uint32_t{row} * kColumns + column));
}

void ConsoleSetCursorOffset(uint16_t offset) {
  WriteCursorRegisters(static_cast<uint16_t>(offset / 2));
  PokeByte(kCursorRowByte, static_cast<uint8_t>(offset / kRowBytes));
  PokeByte(kCursorColumnByte, static_cast<uint8_t>((offset % kRowBytes) / 2));
}

void ConsoleScrollUp() {
  uint8_t* screen = TextScreen();
  // Lowest offset first: each word's source lies one row above its destination.
  for (uint32_t offset = 0; offset < kLastRowStart; offset += 4) {
    uint32_t word;
    std::memcpy(&word, screen + offset + kRowBytes, sizeof word);
    std::memcpy(screen + offset, &word, sizeof word);
  }
  // Always light grey, whatever TextAttribute holds.
  constexpr uint8_t kTwoBlankCells[4] = {kBlank, kDefaultAttribute, kBlank, kDefaultAttribute};
  for (uint32_t offset = kLastRowStart; offset < kScreenEnd; offset += 4) {
    std::memcpy(screen + offset, kTwoBlankCells, sizeof kTwoBlankCells);
  }
}

void ConsoleNewLine() {
  // Only the step onto row 25 scrolls; a cursor already past the screen end moves on below it
  // (nothing is written there, and the next write clamps to the screen).
  uint32_t row = uint32_t{PeekByte(kCursorRowByte)} + 1;
  if (row == kRows) {
    ConsoleScrollUp();
    row = kRows - 1;
  }
  ConsoleSetCursor(0, static_cast<uint8_t>(row));
}

void ConsoleWrite(const Text& text) {
  ConsoleSetCursorOffset(static_cast<uint16_t>(StoreText(text, TextAttribute)));
}

void ConsoleWriteLn(const Text& text) {
  if (text.empty()) {
    ConsoleNewLine();
    return;
  }
  ConsoleEndLine(StoreText(text, TextAttribute));
}

void ConsoleWriteColored(const Text& text, uint8_t attribute) {
  ConsoleSetCursorOffset(static_cast<uint16_t>(StoreText(text, attribute)));
}
