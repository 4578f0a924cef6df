// The buffered byte reader over the ImageFile.
#pragma once

#include <cstdint>

#include "platform/dos_files.h"

// The program's one file variable for the picture.
extern DosFile ImageFile;

// Hands out the ImageFile's bytes from its current position up to endPosition (a negative
// value: the end of the file), then zeros.
void ReaderOpen(int32_t endPosition);
uint8_t ReaderNextByte();
void ReaderClose();
