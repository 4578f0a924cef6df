// The text screen written to a terminal after the run: the rows down to the last one in use,
// code page 437 as UTF-8, and ANSI colours for the attributes when wanted.
#include "host/core/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

void Put(TextScreen& screen, int row, int column, const Text& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = row * kTextColumns + column + static_cast<int>(i);
    screen.cells[cell * 2] = static_cast<uint8_t>(text[i]);
    screen.cells[cell * 2 + 1] = attribute;
  }
}

// A blank screen as a mode set leaves it: spaces in light grey on black.
TextScreen BlankScreen() {
  TextScreen screen;
  for (int cell = 0; cell < kTextColumns * kTextRows; ++cell) {
    screen.cells[cell * 2] = ' ';
    screen.cells[cell * 2 + 1] = 0x07;
  }
  return screen;
}

// A report laid out as the program lays its reports out, with a gap row and a NUL cell.
TextScreen ReportScreen() {
  TextScreen screen = BlankScreen();
  Put(screen, 0, 0, Cp437("Erreur lors de l'accès"), 0x0C);
  Put(screen, 1, 0, Cp437("└> "), 0x0F);
  Put(screen, 1, 3, Cp437("Fichier introuvable"), 0x07);
  Put(screen, 3, 2, Text("a\0b", 3), 0x0D);
  return screen;
}

TEST(TerminalTextTest, PlainTextIsTheRowsInUseInUtf8WithoutTrailingBlanks) {
  EXPECT_EQ(TerminalText(ReportScreen(), false),
            "Erreur lors de l'accès\n"
            "└> Fichier introuvable\n"
            "\n"
            "  a b\n");
}

TEST(TerminalTextTest, ColouredTextSetsEachAttributeAndResetsAtEveryLineEnd) {
  EXPECT_EQ(TerminalText(ReportScreen(), true),
            "\x1b[0;91;40mErreur lors de l'accès\x1b[0m\n"
            "\x1b[0;97;40m└> \x1b[0;37;40mFichier introuvable\x1b[0m\n"
            "\n"
            "\x1b[0;37;40m  \x1b[0;95;40ma b\x1b[0m\n");
}

TEST(TerminalTextTest, AttributeColoursMapToAnsiColours) {
  struct ColourCase {
    uint8_t attribute;
    const char* sgr;
  };
  // PC order: black, blue, green, cyan, red, magenta, brown, light grey; then the bright ones.
  const ColourCase cases[] = {
      {0x01, "\x1b[0;34;40m"},   {0x02, "\x1b[0;32;40m"}, {0x03, "\x1b[0;36;40m"},
      {0x04, "\x1b[0;31;40m"},   {0x05, "\x1b[0;35;40m"}, {0x06, "\x1b[0;33;40m"},
      {0x08, "\x1b[0;90;40m"},   {0x0E, "\x1b[0;93;40m"}, {0x1F, "\x1b[0;97;44m"},
      {0x4E, "\x1b[0;93;41m"},   {0x70, "\x1b[0;30;47m"}, {0x8C, "\x1b[0;91;40;5m"},
      {0xF0, "\x1b[0;30;47;5m"},
  };
  for (const ColourCase& c : cases) {
    TextScreen screen = BlankScreen();
    Put(screen, 0, 0, "X", c.attribute);
    EXPECT_EQ(TerminalText(screen, true), std::string(c.sgr) + "X\x1b[0m\n") << int(c.attribute);
  }
}

TEST(TerminalTextTest, ColouredBackgroundIsNotBlank) {
  TextScreen screen = BlankScreen();
  Put(screen, 2, 0, "   ", 0x40);
  EXPECT_EQ(TerminalText(screen, false), "\n\n   \n");
  EXPECT_EQ(TerminalText(screen, true), "\n\n\x1b[0;30;41m   \x1b[0m\n");
}

TEST(TerminalTextTest, BlankScreenWritesNothing) {
  EXPECT_EQ(TerminalText(BlankScreen(), false), "");
  EXPECT_EQ(TerminalText(BlankScreen(), true), "");
  EXPECT_EQ(TerminalText(TextScreen{}, false), "");  // all 00h, as memory at power-on
}

TEST(TerminalTextTest, FullScreenWritesAllRowsAndColumns) {
  TextScreen screen = BlankScreen();
  for (int row = 0; row < kTextRows; ++row) Put(screen, row, 79, "|", 0x07);
  const std::string text = TerminalText(screen, false);
  EXPECT_EQ(text, [] {
    std::string rows;
    for (int row = 0; row < kTextRows; ++row) rows += std::string(79, ' ') + "|\n";
    return rows;
  }());
}

TEST(TerminalTextTest, EveryCodePage437GlyphIsWrittenAsUtf8) {
  TextScreen screen = BlankScreen();
  Text all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  Put(screen, 0, 0, all.substr(0, 80), 0x07);
  EXPECT_EQ(TerminalText(screen, false), Utf8FromCp437(all.substr(0, 80)) + "\n");
}

}  // namespace
