// The Vesa2 unit: start-up checks of the VESA BIOS extension, the mode search, mode
// information and the window and page layout, the VBE status texts and the unit's report.
#pragma once

#include <array>
#include <cstdint>

#include "platform/data_area.h"
#include "platform/text.h"

// One prepared page: where its first byte lies, as (x, y) and as a linear byte offset.
struct PageEntry {
  uint16_t x = 0;
  uint16_t y = 0;
  int32_t offset = 0;
};

constexpr std::size_t kPageTableEntries = 10;

// The unit's state, in this order; all of it zero when the program starts. Windows are
// numbered as VBE numbers them: 0 = window A, 1 = window B.
extern uint16_t VesaStatus;           // AX of the most recent VBE call
extern const DataArea VbeInfoBlock;   // 512 bytes, filled by 4F00h
extern const DataArea ModeInfoBlock;  // 256 bytes, filled by 4F01h
extern uint8_t ReadWindow;            // window read through
extern uint8_t WriteWindow;           // window written through
extern uint8_t GranularityShift;      // left shifts from a 64 KB bank to a window position
extern uint8_t WriteWindowPosition;   // low 8 bits, in WinGranularity units
extern uint8_t ReadWindowPosition;    // low 8 bits, in WinGranularity units
extern uint8_t DisplayPage;           // 0
extern uint8_t ActivePage;            // 1
extern uint8_t LastPage;              // last entry of PageTable, 0 to 9
extern int32_t ActivePageOffset;      // linear offset of page ActivePage
extern int32_t PageSize;              // bytes of one page
extern std::array<PageEntry, kPageTableEntries> PageTable;  // entries beyond LastPage kept
extern int32_t PagesEnd;      // linear offset just past the last prepared page
extern uint16_t VesaIndex;    // shared by FindMode and PrepareMode
extern uint16_t CurrentMode;  // the mode that start-up settled on

// Byte offsets of the block fields that the unit reads (little-endian, as VBE lays them out).
constexpr uint16_t kVbeInfoVersion = 4;        // word, BCD: major in the high byte
constexpr uint16_t kVbeInfoVideoModePtr = 14;  // far pointer: offset, then segment
constexpr uint16_t kModeInfoAttributes = 0;    // word, bit 0: supported by the hardware
constexpr uint16_t kModeInfoWinAAttributes = 2;
constexpr uint16_t kModeInfoWinBAttributes = 3;
constexpr uint16_t kModeInfoWinGranularity = 4;     // word, KB
constexpr uint16_t kModeInfoBytesPerScanLine = 16;  // word
constexpr uint16_t kModeInfoXResolution = 18;       // word
constexpr uint16_t kModeInfoYResolution = 20;       // word
constexpr uint16_t kModeInfoBitsPerPixel = 25;
constexpr uint16_t kModeInfoNumberOfBanks = 26;
constexpr uint16_t kModeInfoNumberOfImagePages = 29;

// Start-up: the VESA checks; ends the program with the VESA report on failure. Starts from the
// zero state, so that running it again begins clean.
void InitVesa2();
// Every variable of the unit back to zero, the two blocks included.
void ResetVesa2();

// The French text of VesaStatus.
Text VesaStatusText();
// Returns only when the last VBE call succeeded (AL = 4Fh); otherwise the VESA report.
void VesaCheck(const Text& context);

// 4F00h into VbeInfoBlock.
void GetControllerInfo();
// 4F03h: the current mode without bits 14 and 15.
uint16_t GetCurrentMode();
// The first supported mode of the list with that geometry; ends the program when none is.
uint16_t FindMode(uint16_t width, uint16_t height, uint8_t bitsPerPixel);

// 4F01h into ModeInfoBlock, its NumberOfBanks replaced by the unit's own count.
void ReadModeInfo(uint16_t mode);
// False when WinGranularity is 0; both window positions are reset first.
bool ComputeGranularityShift();
// 4F05h BH=01h: the window's position in WinGranularity units.
uint16_t GetWindowPosition(uint8_t window);
// The windows and pages of the mode; ends the program when the mode cannot be used.
void PrepareMode(uint16_t mode);
