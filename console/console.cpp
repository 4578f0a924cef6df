#include "console/console.h"

uint8_t TextAttribute = 7;

void InitConsole() {}
void ConsoleTextMode() {}
void ConsoleSetCursor(uint8_t column, uint8_t row) {
  (void)column;
  (void)row;
}
void ConsoleSetCursorOffset(uint16_t offset) { (void)offset; }
void ConsoleScrollUp() {}
void ConsoleNewLine() {}
void ConsoleWrite(const Text& text) { (void)text; }
void ConsoleWriteLn(const Text& text) { (void)text; }
void ConsoleWriteColored(const Text& text, uint8_t attribute) {
  (void)text;
  (void)attribute;
}
