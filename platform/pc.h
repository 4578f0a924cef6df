// The PC as the program's units see it: software interrupts, I/O ports and memory by far
// pointer. Every call goes to the machine installed as current (see pc/machine.h).
// The addresses and ports they use are in pc_map.h.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

// INT n with the given registers (INT 10h video BIOS, INT 16h keyboard BIOS). An interrupt that
// the machine does not serve leaves the registers as they were.
void Intr(uint8_t vector, Registers& regs);

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
// OUT DX, AX: the low byte to port, the high byte to port + 1.
void PortOutWord(uint16_t port, uint16_t value);
// REP OUTSB: count bytes from data, in order, to one port.
void PortOutString(uint16_t port, FarPtr data, uint16_t count);

// A host view of length bytes of the PC's memory from start on. The range must lie inside the
// address space (checked: a range outside it is a fault of the program and throws
// std::out_of_range). The view stays valid while the machine exists.
uint8_t* MemoryAt(FarPtr start, uint32_t length);

uint8_t PeekByte(FarPtr address);
uint16_t PeekWord(FarPtr address);
void PokeByte(FarPtr address, uint8_t value);
void PokeWord(FarPtr address, uint16_t value);
