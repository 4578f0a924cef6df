// The VESA BIOS extension of the emulated video BIOS, INT 10h AH=4Fh.
//
//   AX=4F00h  controller information into the block at ES:DI: 256 bytes (VBE 1.x layout), or
//             512 bytes with the VBE 2.0 fields when the block begins "VBE2" and the version is
//             2.0 or later
//   AX=4F01h  mode information for mode CX into the 256-byte block at ES:DI; a mode that is
//             not listed, or that is set to fail, answers 014Fh and leaves the block alone; a
//             mode set to go unanswered leaves AX and the block as they were
//   AX=4F03h  BX = the current mode
//   AX=4F05h  BH=00h: window BL to position DX; BH=01h: DX = position of window BL (in
//             WinGranularity units); only in a listed mode (else 034Fh)
//   Status in AX: AL = 4Fh when the function is supported, AH = 00h success, 01h failed,
//   02h not supported in this configuration, 03h invalid in the current mode. Other functions
//   (a VESA mode set among them) are not supported: AX is left as it was, so AL is not 4Fh.
//   Without a VESA BIOS extension every register is left as it was.
//
// Mode numbers are compared on their low 14 bits: bit 14 (linear frame buffer) and bit 15
// (keep the screen memory) are flags, not part of the number.
//
// Memory used (none of it overlaps the font at C000h:3000h..37FFh):
//   C000h:4000h  OEM strings
//   C000h:40E0h  the BIOS's window state: mode, window A position, window B position (words)
//   C000h:40F0h  the window function (a far return)
//   C000h:4100h  the mode list, up to 8,063 modes and FFFFh
//   D000h:0000h  a longer list instead, up to 65,535 modes and FFFFh, running on into segment
//                E000h; a list longer still is cut to 65,535 modes
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/far_pointer.h"

class Memory;
struct Registers;

struct VbeModeEntry {
  uint16_t number = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  bool supported = true;   // ModeAttributes bit 0
  bool infoFails = false;  // 4F01h answers "failed" for this mode (AX = 014Fh)
  // 4F01h leaves this mode unanswered, as a BIOS without the function would: AX stays 4F01h,
  // so AL is not 4Fh.
  bool infoUnanswered = false;
  // The windows as 4F01h reports them: bit 0 exists, bit 1 readable, bit 2 writeable. The
  // defaults are one 64 KB read-write window A.
  uint8_t winAAttributes = 0x07;
  uint8_t winBAttributes = 0x00;
  uint16_t winGranularityKb = 64;
  // Reported instead of what the BIOS derives from the geometry and the video memory.
  std::optional<uint16_t> bytesPerScanLine = std::nullopt;
  std::optional<uint8_t> imagePages = std::nullopt;
};

struct VbeConfig {
  bool present = true;
  uint16_t version = 0x0200;        // BCD: major in the high byte
  std::vector<VbeModeEntry> modes;  // in list order; DefaultVbeModes() unless set
};

// The adapter's video memory: 4 MiB, TotalMemory 64 blocks of 64 KB.
constexpr uint32_t kVbeVideoMemoryBytes = 4u << 20;

constexpr FarPtr kVbeOemString{0xC000, 0x4000};
constexpr FarPtr kVbeWindowState{0xC000, 0x40E0};
constexpr FarPtr kVbeWindowFunction{0xC000, 0x40F0};
constexpr FarPtr kVbeRomModeList{0xC000, 0x4100};
constexpr FarPtr kVbeLongModeList{0xD000, 0x0000};
constexpr uint32_t kVbeRomModeListCapacity = 8063;    // modes before FFFFh, up to C000h:7FFFh
constexpr uint32_t kVbeLongModeListCapacity = 65535;  // modes before FFFFh, up to EFFFh:000Fh

// Standard VESA modes of a 4 MiB adapter of the mid-1990s, and its own 320 x 200 x 8 mode 150h,
// listed last.
std::vector<VbeModeEntry> DefaultVbeModes();

// The bytes of one scan line that the BIOS derives from a mode's width and depth (4F01h reports
// them unless the entry sets bytesPerScanLine).
uint32_t ScanLineBytes(const VbeModeEntry& mode);

// Where the list of this configuration lies (the VideoModePtr of 4F00h).
FarPtr VbeModeListAddress(const VbeConfig& vbe);

// Lays the VBE ROM data (OEM strings, the mode list) into memory at power-on.
void InstallVbeBios(Memory& memory, const VbeConfig& vbe);
// INT 10h AH=4Fh with the video BIOS's current mode.
void VbeBiosCall(Memory& memory, const VbeConfig& vbe, uint16_t currentMode, Registers& regs);
