// The VESA BIOS extension of the emulated video BIOS, INT 10h AH=4Fh.
//
//   AX=4F00h  controller information into the 512-byte block at ES:DI
//   AX=4F01h  mode information for mode CX into the 256-byte block at ES:DI
//   AX=4F03h  BX = the current mode
//   AX=4F05h  BH=01h: DX = position of window BL
//   Status in AX: AL = 4Fh when the function is supported, AH = 00h success, 01h failed,
//   02h not supported in this configuration, 03h invalid in the current mode. Without a VESA
//   BIOS extension the registers are left as they were.
#pragma once

#include <cstdint>
#include <vector>

class Machine;
struct Registers;

struct VbeModeEntry {
  uint16_t number = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  bool supported = true;   // ModeAttributes bit 0
  bool infoFails = false;  // 4F01h answers "failed" for this mode
};

struct VbeConfig {
  bool present = true;
  uint16_t version = 0x0200;  // BCD: major in the high byte
  std::vector<VbeModeEntry> modes;  // in list order; DefaultVbeModes() unless set
};

std::vector<VbeModeEntry> DefaultVbeModes();

// Lays the VBE ROM data (the mode list) into the machine's memory at power-on.
void InstallVbeBios(Machine& machine);
void VbeBiosCall(Machine& machine, Registers& regs);
