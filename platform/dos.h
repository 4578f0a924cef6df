// DOS as the program's units reach it through the language runtime: the heap, standard output,
// the end of the program and the runtime's own stops. Files are in dos_files.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/far_pointer.h"

// Runtime error codes of the stops.
constexpr uint8_t kRunErrorReadPastEnd = 100;     // short block read
constexpr uint8_t kRunErrorDiskWrite = 101;       // standard output could not be written
constexpr uint8_t kRunErrorHeapOverflow = 203;    // allocation failed
constexpr uint8_t kRunErrorInvalidPointer = 204;  // release of a block that was not allocated

// The total of all free heap blocks, in bytes.
uint32_t MemAvail();
// The largest free heap block, in bytes.
uint32_t MaxAvail();
// A block of size bytes, beginning at offset 0 of its segment. When no free block is large
// enough, the runtime's heap check stops the program (RunError 203). A size of 0 gives a null
// pointer and takes nothing.
FarPtr GetMem(uint16_t size);
// Gives back a block from GetMem with the size it was allocated with.
void FreeMem(FarPtr block, uint16_t size);

// Standard output, as Write and WriteLn of the runtime do it. A failed write is the I/O check's
// stop (RunError 101).
void WriteText(std::string_view cp437);
void WriteInteger(int32_t value);
void WriteLineEnd();  // CR LF

// Ends the program with the exit code (by throwing ProgramExit, pc/machine.h).
[[noreturn]] void Halt(uint8_t code);
// The runtime's stop: writes "Runtime error N." and a line end to standard output, then ends
// the program with N as its exit code.
[[noreturn]] void RunError(uint8_t code);
