// The text console: coloured text straight into the 80 x 25 colour text screen, with the
// cursor kept in the BIOS data area and the CRT controller.
#pragma once

#include <cstdint>

#include "platform/text.h"

// The attributes of the reports' colours, all on black.
namespace colour {
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kLightRed = 12;
constexpr uint8_t kLightMagenta = 13;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;
}  // namespace colour

// Attribute of the cells that ConsoleWrite and ConsoleWriteLn store.
extern uint8_t TextAttribute;

// Start-up: TextAttribute := 7.
void InitConsole();

void ConsoleTextMode();
void ConsoleSetCursor(uint8_t column, uint8_t row);
void ConsoleSetCursorOffset(uint16_t offset);
void ConsoleScrollUp();
void ConsoleNewLine();
void ConsoleWrite(const Text& text);
void ConsoleWriteLn(const Text& text);
void ConsoleWriteColored(const Text& text, uint8_t attribute);
