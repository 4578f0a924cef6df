// DOS files as the runtime gives them to the program: untyped files with a record size, the
// open mode setting, the I/O result and the automatic I/O check.
//
// With the I/O check on (the default), a failed operation stops the program through RunError
// with its I/O error code. With it off, the failure is kept as the pending I/O result, which
// IoResult reads and clears.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/text.h"

// An untyped file variable. Plain data; the machine keeps what stands behind the handle.
struct DosFile {
  int16_t handle = -1;  // -1 while closed
  uint16_t recordSize = 128;
};

// The DOS access mode used by later opens: 0 read only, 1 write only, 2 read and write.
// 2 when the program starts.
uint8_t GetFileMode();
void SetFileMode(uint8_t mode);

// The runtime's automatic I/O check, on when the program starts.
void SetIoChecks(bool on);
bool IoChecks();

// The pending I/O result (0 when none), cleared by reading it.
uint16_t IoResult();

// Opens the existing file name (a DOS name, backslash-separated, matched without regard to
// case) with the current file mode and the record size.
void OpenFile(DosFile& file, const Text& name, uint16_t recordSize);
// Reads count records into buffer. Fewer than count is a failure: I/O error 100.
void BlockRead(DosFile& file, FarPtr buffer, uint16_t count);
// The size and the current position of the file, in records.
int32_t FileSize(DosFile& file);
int32_t FilePos(DosFile& file);
void CloseFile(DosFile& file);
