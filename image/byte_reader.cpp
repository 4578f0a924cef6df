#include "image/byte_reader.h"

DosFile ImageFile{};

void ReaderOpen(int32_t endPosition) { (void)endPosition; }
uint8_t ReaderNextByte() { return 0; }
void ReaderClose() {}
