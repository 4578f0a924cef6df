// The text console: cells in B800h, the cursor in the BIOS data bytes and the CRT controller,
// scrolling at the screen end, and the line end rule of ConsoleWriteLn.
#include "console/console.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/registers.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// Both written attributes lie outside the background's range of 10h to 28h and differ from the
// blank 07h, so a written cell cannot pass for an old or a blanked one.
constexpr uint8_t kTextAttribute = 0x4E;     // what TextAttribute holds during the writes
constexpr uint8_t kColoredAttribute = 0x2F;  // the argument of ConsoleWriteColored

// A default Cell is a light grey space, the same as a cell of a row that scrolling has blanked;
// ExpectedScreen relies on this for the rows below the background.
struct Cell {
  uint8_t character = 0x20;
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A recognisable screen: every row its own letter and attribute, so a scroll shows as a shift.
Cell BackgroundCell(int row, int column) {
  // With 25 rows the letters do not wrap. Row 0 reads abab and row 1 bcbc, so neighbouring rows
  // share a letter and the attribute, 10h plus the row, tells them apart; the alternation makes a
  // shift by one column visible.
  return Cell{static_cast<uint8_t>('a' + row % 26 + (column % 2)),
              static_cast<uint8_t>(0x10 + row)};
}

void FillBackground() {
  uint8_t* screen = MemoryAt(kTextScreen, kTextScreenBytes);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Cell cell = BackgroundCell(row, column);
      // A row takes 160 bytes, two for a cell with the character first: row 1, column 2 lies at
      // offsets 164 and 165.
      screen[row * 160 + column * 2] = cell.character;
      screen[row * 160 + column * 2 + 1] = cell.attribute;
    }
  }
}

std::vector<Cell> ScreenCells() {
  const uint8_t* screen = MemoryAt(kTextScreen, kTextScreenBytes);
  std::vector<Cell> cells(kRows * kColumns);
  for (int i = 0; i < kRows * kColumns; ++i) {
    cells[i] = Cell{screen[2 * i], screen[2 * i + 1]};
  }
  return cells;
}

// Every byte value, control codes included, so that none is seen to move the cursor.
Text PatternText(int length) {
  Text text;
  for (int i = 0; i < length; ++i) {
    // 37 is odd, so the low bytes of i * 37 + 13 repeat after 256 steps and no sooner: even the
    // longest text, 255 characters, has no byte twice, and a lost or swapped character shows. The
    // first byte is 13, a carriage return.
    text.push_back(static_cast<char>((i * 37 + 13) & 0xFF));
  }
  return text;
}

// What the screen should show: the text laid out on a screen as tall as it needs, the
// background above and blank light grey rows below, seen through a window scrolled by
// `scrolls` rows.
std::vector<Cell> ExpectedScreen(int startCell, const Text& text, uint8_t attribute, int scrolls) {
  // The rows below the background keep the default blank cell. The index into tall is not checked,
  // so a case needs startCell plus the text length within (25 + scrolls) * 80 cells: start {200,
  // 24} is cell 2120, 5 characters end at 2125, and 2 scrolls give 2160.
  std::vector<Cell> tall((kRows + scrolls) * kColumns);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      tall[row * kColumns + column] = BackgroundCell(row, column);
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    tall[startCell + i] = Cell{static_cast<uint8_t>(text[i]), attribute};
  }
  return std::vector<Cell>(tall.begin() + scrolls * kColumns, tall.end());
}

// Sets the BIOS bytes without the CRT controller. That allows positions off the screen, such as
// column 200 or row 30, and lets the later check of the controller's cursor show that the console
// call itself updated it, even for an empty text.
void PlaceBiosCursor(int column, int row) {
  PokeByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}, static_cast<uint8_t>(column));
  PokeByte(FarPtr{kBiosDataSegment, kBdaCursorRow}, static_cast<uint8_t>(row));
}

struct Cursor {
  int column;
  int row;
};

void ExpectCursorAt(TestMachine& test, Cursor cursor) {
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}), cursor.column);
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow}), cursor.row);
  EXPECT_EQ(test.machine().vga().CursorLocation(), cursor.row * kColumns + cursor.column);
}

enum class Operation { kWrite, kWriteLn, kWriteColored };

struct WriteCase {
  const char* name;
  Operation operation;
  Cursor start;
  int length;
  Cursor end;
  int scrolls;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// The end is the start cell plus the length, in rows of 80, less the scrolled rows. Cell 1920 plus
// 255 is 2175, row 27, column 15; three scrolls bring it to row 24. ConsoleWriteLn then adds a
// break, here a fourth scroll, except where a text that is not empty has just filled its row: 80
// characters from {0, 5} end at {0, 6} either way.
const WriteCase kWriteCases[] = {
    {"EmptyWriteStaysPut", Operation::kWrite, {7, 3}, 0, {7, 3}, 0},
    {"EmptyColoredWriteStaysPut", Operation::kWriteColored, {7, 3}, 0, {7, 3}, 0},
    {"EmptyWriteLnGoesToNextRow", Operation::kWriteLn, {7, 3}, 0, {0, 4}, 0},
    {"EmptyWriteLnOnLastRowScrolls", Operation::kWriteLn, {7, 24}, 0, {0, 24}, 1},
    {"ShortWrite", Operation::kWrite, {10, 2}, 5, {15, 2}, 0},
    {"ShortWriteLn", Operation::kWriteLn, {10, 2}, 5, {0, 3}, 0},
    {"FullRowWrite", Operation::kWrite, {0, 5}, 80, {0, 6}, 0},
    {"FullRowWriteLnMakesNoExtraBreak", Operation::kWriteLn, {0, 5}, 80, {0, 6}, 0},
    {"FullRowColoredWrite", Operation::kWriteColored, {0, 5}, 80, {0, 6}, 0},
    {"TextRunsOnToNextRow", Operation::kWrite, {50, 10}, 100, {70, 11}, 0},
    {"TextRunsOnToNextRowWriteLn", Operation::kWriteLn, {50, 10}, 100, {0, 12}, 0},
    {"PastScreenEndScrollsOnce", Operation::kWrite, {78, 24}, 3, {1, 24}, 1},
    {"PastScreenEndWriteLnScrollsTwice", Operation::kWriteLn, {78, 24}, 3, {0, 24}, 2},
    {"LastRowUpToColumn78NoScroll", Operation::kWrite, {0, 24}, 79, {79, 24}, 0},
    {"LastRowUpToColumn78WriteLnScrolls", Operation::kWriteLn, {0, 24}, 79, {0, 24}, 1},
    {"EndingAtScreenEndScrolls", Operation::kWrite, {0, 24}, 80, {0, 24}, 1},
    {"EndingAtScreenEndWriteLnNoExtraBreak", Operation::kWriteLn, {0, 24}, 80, {0, 24}, 1},
    {"EndingAtScreenEndFromMidRow", Operation::kWriteColored, {60, 24}, 20, {0, 24}, 1},
    {"LongestTextOnLastRowScrollsThrice", Operation::kWrite, {0, 24}, 255, {15, 24}, 3},
    {"LongestColoredTextOnLastRow", Operation::kWriteColored, {0, 24}, 255, {15, 24}, 3},
    {"LongestTextWriteLnOnLastRow", Operation::kWriteLn, {0, 24}, 255, {0, 24}, 4},
    {"LongestTextFromTopNoScroll", Operation::kWrite, {0, 0}, 255, {15, 3}, 0},
    // A cursor beyond the screen end: the screen scrolls until the text's start is on it.
    {"ColumnPastRowEndOnLastRow", Operation::kWrite, {200, 24}, 5, {45, 24}, 2},
    {"RowPastScreenEnd", Operation::kWrite, {0, 30}, 3, {3, 24}, 6},
    {"RowPastScreenEndEmptyText", Operation::kWrite, {0, 30}, 0, {0, 24}, 6},
};

class ConsoleWriteTest : public ::testing::TestWithParam<WriteCase> {
 protected:
  TestMachine test_;
};

TEST_P(ConsoleWriteTest, StoresCellsMovesCursorAndScrolls) {
  const WriteCase& c = GetParam();
  InitConsole();
  FillBackground();
  PlaceBiosCursor(c.start.column, c.start.row);
  TextAttribute = kTextAttribute;
  const Text text = PatternText(c.length);
  uint8_t attribute = kTextAttribute;
  switch (c.operation) {
    case Operation::kWrite:
      ConsoleWrite(text);
      break;
    case Operation::kWriteLn:
      ConsoleWriteLn(text);
      break;
    case Operation::kWriteColored:
      ConsoleWriteColored(text, kColoredAttribute);
      attribute = kColoredAttribute;
      break;
  }
  const int startCell = c.start.row * kColumns + c.start.column;
  EXPECT_EQ(ScreenCells(), ExpectedScreen(startCell, text, attribute, c.scrolls));
  ExpectCursorAt(test_, c.end);
  EXPECT_EQ(TextAttribute, kTextAttribute);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleWriteTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& test) { return std::string(test.param.name); });

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { InitConsole(); }
  TestMachine test_;
};

TEST_F(ConsoleTest, ControlBytesAreStoredAsGlyphsAndMoveNothing) {
  ConsoleTextMode();
  // Eight bytes must fill eight cells: a console that obeyed them would go to row 1 on the line
  // feed and step back on 08h. Row 1 staying blank and the cursor at column 8 rule that out.
  ConsoleWrite(Text("A\r\n\tB\x07\x08\x1B", 8));
  EXPECT_EQ(test_.TextRow(0).substr(0, 9), std::string("A\r\n\tB\x07\x08\x1B ", 9));
  EXPECT_EQ(test_.TextRow(1), std::string(80, ' '));
  ExpectCursorAt(test_, {8, 0});
}

TEST_F(ConsoleTest, SetCursorUpdatesBiosBytesAndCrtController) {
  const Cursor cases[] = {{0, 0}, {79, 0}, {0, 1}, {40, 12}, {79, 24}};
  for (const Cursor& cursor : cases) {
    ConsoleSetCursor(static_cast<uint8_t>(cursor.column), static_cast<uint8_t>(cursor.row));
    ExpectCursorAt(test_, cursor);
    // Column 40 of row 12 is cell 1000, 3E8h, so the high register holds 03h and the low one E8h.
    EXPECT_EQ(test_.machine().vga().CrtcRegister(kCrtcCursorLocationHigh),
              (cursor.row * kColumns + cursor.column) >> 8);
    EXPECT_EQ(test_.machine().vga().CrtcRegister(kCrtcCursorLocationLow),
              (cursor.row * kColumns + cursor.column) & 0xFF);
  }
}

TEST_F(ConsoleTest, SetCursorOffsetSplitsOffsetIntoRowAndColumn) {
  struct Case {
    uint16_t offset;
    Cursor cursor;
  };
  // Offsets count bytes, two to a cell: 1378 / 2 is 689, which is 8 * 80 + 49, so row 8, column
  // 49.
  const Case cases[] = {{0, {0, 0}},     {2, {1, 0}},      {158, {79, 0}}, {160, {0, 1}},
                        {1378, {49, 8}}, {3998, {79, 24}}, {3840, {0, 24}}};
  for (const Case& c : cases) {
    ConsoleSetCursorOffset(c.offset);
    ExpectCursorAt(test_, c.cursor);
  }
}

TEST_F(ConsoleTest, ScrollUpMovesRowsUpAndBlanksLastRowInLightGrey) {
  FillBackground();
  ConsoleSetCursor(33, 7);
  TextAttribute = 12;
  ConsoleScrollUp();
  // With an empty text the start cell and attribute arguments have no effect; the expected screen
  // is the background one row up. Its last row is 07h although TextAttribute is 12, and the cursor
  // does not move with the rows.
  EXPECT_EQ(ScreenCells(), ExpectedScreen(0, Text(), 0, 1));
  ExpectCursorAt(test_, {33, 7});
  EXPECT_EQ(TextAttribute, 12);
}

TEST_F(ConsoleTest, NewLineAlwaysAdvancesOneRowAndScrollsFromLastRow) {
  struct Case {
    Cursor start;
    int scrolls;
    Cursor end;
  };
  // From row 30 a new line just steps to row 31, whereas an empty ConsoleWrite from there scrolls
  // six rows and ends on row 24.
  const Case cases[] = {
      {{0, 5}, 0, {0, 6}},    {{41, 5}, 0, {0, 6}},  {{79, 23}, 0, {0, 24}}, {{0, 24}, 1, {0, 24}},
      {{50, 24}, 1, {0, 24}}, {{0, 30}, 0, {0, 31}},  // past the screen end: one row on, no
                                                      // scroll
  };
  for (const Case& c : cases) {
    // The cases share one machine, so the background is laid again after a case that scrolled it.
    FillBackground();
    PlaceBiosCursor(c.start.column, c.start.row);
    ConsoleNewLine();
    EXPECT_EQ(ScreenCells(), ExpectedScreen(0, Text(), 0, c.scrolls))
        << "from column " << c.start.column << ", row " << c.start.row;
    ExpectCursorAt(test_, c.end);
  }
}

TEST_F(ConsoleTest, TextModeFromGraphicsClearsScreenHomesCursorAndResetsAttribute) {
  Registers regs;
  regs.ax = 0x0013;
  Intr(0x10, regs);
  // Filled after the switch to mode 13h, so that blanks found later come from ConsoleTextMode and
  // not from that mode set.
  FillBackground();
  PlaceBiosCursor(40, 20);
  TextAttribute = 12;
  ConsoleTextMode();
  EXPECT_EQ(test_.machine().videoBios().CurrentMode(), 0x03);
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaVideoMode}), 0x03);
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(test_.TextRow(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(test_.TextAttributes(row), std::string(80, '\x07')) << "row " << row;
  }
  ExpectCursorAt(test_, {0, 0});
  EXPECT_EQ(TextAttribute, 7);
}

TEST_F(ConsoleTest, InitSetsAttributeAndLeavesScreenAndCursorAlone) {
  FillBackground();
  ConsoleSetCursor(12, 9);
  TextAttribute = 12;
  InitConsole();
  EXPECT_EQ(TextAttribute, 7);
  EXPECT_EQ(ScreenCells(), ExpectedScreen(0, Text(), 0, 0));
  ExpectCursorAt(test_, {12, 9});
}

TEST_F(ConsoleTest, ColoredWriteUsesItsAttributeAndLaterWritesUseTextAttribute) {
  ConsoleTextMode();
  TextAttribute = 12;
  ConsoleWrite("ab");
  ConsoleWriteColored("cd", 14);
  ConsoleWriteLn("ef");
  ConsoleWrite("g");
  EXPECT_EQ(test_.TextRow(0).substr(0, 7), "abcdef ");
  // 0Ch for ab, 0Eh for cd and 0Ch again for ef, then 07h: the cell after the text keeps what
  // ConsoleTextMode gave it.
  EXPECT_EQ(test_.TextAttributes(0).substr(0, 7), "\x0C\x0C\x0E\x0E\x0C\x0C\x07");
  EXPECT_EQ(test_.TextRow(1).substr(0, 2), "g ");
  EXPECT_EQ(test_.TextAttributes(1).substr(0, 2), "\x0C\x07");
  ExpectCursorAt(test_, {1, 1});
}

}  // namespace
