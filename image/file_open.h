// Opening a file with a default extension, and the French texts of DOS error codes.
#pragma once

#include <cstdint>

#include "platform/dos_files.h"
#include "platform/text.h"

void AddDefaultExtension(Text& name, const Text& extension);
// Opens name (extended in place) for reading with the DOS access mode; gives the I/O result.
uint8_t OpenWithDefaultExtension(DosFile& file, uint8_t mode, Text& name, const Text& extension);
// Returns when code is 0; otherwise the file report, ending the program with code.
void CheckFileResult(uint8_t code, const Text& context, const Text& name);
Text DosErrorText(uint8_t code);
