// The VESA BIOS extension: controller and mode information, the current mode and the window
// positions, answered from the machine's VbeConfig (see vbe_bios.h for the function map).
#include "platform/pc/vbe_bios.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/pc/memory.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

constexpr uint8_t kSupported = 0x4F;  // AL of a supported function
constexpr uint8_t kSuccess = 0x00;
constexpr uint8_t kFailed = 0x01;
constexpr uint8_t kInvalidInMode = 0x03;

constexpr uint16_t kListEnd = 0xFFFF;
constexpr uint16_t kWindowSegment = 0xA000;
constexpr uint16_t kWindowSizeKb = 64;
constexpr uint32_t kLinearFrameBuffer = 0xE0000000;
// The shift by 16 turns bytes into the 64 KB units of the TotalMemory field; a remainder below 64
// KB would be dropped.
constexpr uint16_t kTotalMemoryBlocks = kVbeVideoMemoryBytes >> 16;
constexpr uint16_t kOemSoftwareRevision = 0x0100;
// The one-byte far return stands at kVbeWindowFunction, the address each mode block gives as
// WinFuncPtr. A program that far-calls it comes straight back, with no window moved and no
// register changed by it; positions change through 4F05h.
constexpr uint8_t kFarReturn = 0xCB;

// The block has two lengths because a caller that does not ask for VBE 2.0 may have set aside only
// 256 bytes; clearing 512 would overwrite whatever lies behind its buffer.
constexpr uint16_t kControllerBlockBytes = 256;
constexpr uint16_t kControllerBlockBytesVbe2 = 512;
constexpr uint16_t kModeBlockBytes = 256;

// ModeAttributes bits.
constexpr uint16_t kAttrSupported = 0x0001;
constexpr uint16_t kAttrExtendedInfo = 0x0002;
constexpr uint16_t kAttrBiosOutput = 0x0004;
constexpr uint16_t kAttrColour = 0x0008;
constexpr uint16_t kAttrGraphics = 0x0010;
constexpr uint16_t kAttrLinearFrameBuffer = 0x0080;
constexpr uint8_t kWindowExists = 0x01;

// Memory models.
constexpr uint8_t kPlanar = 0x03;
constexpr uint8_t kPackedPixel = 0x04;
constexpr uint8_t kDirectColour = 0x06;

// The OEM strings: the adapter is this emulator's own.
constexpr std::string_view kOemName = "rotdemo emulated VGA";
constexpr std::string_view kVendorName = "rotdemo";
constexpr std::string_view kProductName = "Emulated VBE adapter";
constexpr std::string_view kProductRevision = "1.0";
// The strings stand 20h bytes apart and are written in rising order, so each, with its terminating
// zero, must fit in 32 bytes or the next one overwrites its end. The longest now take 21.
constexpr uint16_t kOemNameOffset = 0x00;
constexpr uint16_t kVendorNameOffset = 0x20;
constexpr uint16_t kProductNameOffset = 0x40;
constexpr uint16_t kProductRevisionOffset = 0x60;

// The controller information block (4F00h).
namespace controller {
constexpr uint16_t kSignature = 0;        // "VESA"
constexpr uint16_t kVersion = 4;          // word, BCD
constexpr uint16_t kOemString = 6;        // far pointer
constexpr uint16_t kCapabilities = 10;    // double word
constexpr uint16_t kVideoModes = 14;      // far pointer to the mode list
constexpr uint16_t kTotalMemory = 18;     // word, 64 KB blocks
constexpr uint16_t kOemSoftwareRev = 20;  // word, VBE 2.0 on
constexpr uint16_t kOemVendorName = 22;   // far pointer, VBE 2.0 on
constexpr uint16_t kOemProductName = 26;  // far pointer, VBE 2.0 on
constexpr uint16_t kOemProductRev = 30;   // far pointer, VBE 2.0 on
}  // namespace controller

// The mode information block (4F01h).
namespace mode_info {
constexpr uint16_t kModeAttributes = 0;       // word
constexpr uint16_t kWinAAttributes = 2;       // byte
constexpr uint16_t kWinBAttributes = 3;       // byte
constexpr uint16_t kWinGranularity = 4;       // word, KB
constexpr uint16_t kWinSize = 6;              // word, KB
constexpr uint16_t kWinASegment = 8;          // word
constexpr uint16_t kWinBSegment = 10;         // word
constexpr uint16_t kWinFuncPtr = 12;          // far pointer
constexpr uint16_t kBytesPerScanLine = 16;    // word
constexpr uint16_t kXResolution = 18;         // word
constexpr uint16_t kYResolution = 20;         // word
constexpr uint16_t kXCharSize = 22;           // byte
constexpr uint16_t kYCharSize = 23;           // byte
constexpr uint16_t kNumberOfPlanes = 24;      // byte
constexpr uint16_t kBitsPerPixel = 25;        // byte
constexpr uint16_t kNumberOfBanks = 26;       // byte
constexpr uint16_t kMemoryModel = 27;         // byte
constexpr uint16_t kBankSize = 28;            // byte, KB
constexpr uint16_t kNumberOfImagePages = 29;  // byte
constexpr uint16_t kReserved = 30;            // byte
// The layout's eight bytes end at offset 38. Byte 39, bytes 44 to 49 and those from 62 on have no
// name here and keep the zero that WriteModeBlock starts from.
constexpr uint16_t kColourLayout = 31;  // 8 bytes: red, green, blue, reserved size and position
constexpr uint16_t kPhysBasePtr = 40;   // double word, VBE 2.0 on
constexpr uint16_t kLinBytesPerScanLine = 50;    // word, VBE 3.0 on
constexpr uint16_t kBnkNumberOfImagePages = 52;  // byte, VBE 3.0 on
constexpr uint16_t kLinNumberOfImagePages = 53;  // byte, VBE 3.0 on
constexpr uint16_t kLinColourLayout = 54;        // 8 bytes, VBE 3.0 on
}  // namespace mode_info

// Window state words, at kVbeWindowState.
constexpr uint16_t kStateMode = 0;
// Window B's word follows directly, so window n is at kStateWindowA + 2 * n: offset 2 for A, 4 for
// B.
constexpr uint16_t kStateWindowA = 2;

// Writes a block within its segment (the offset wraps at 64 KiB, as a string store does).
class BlockWriter {
 public:
  BlockWriter(Memory& memory, FarPtr start) : memory_(memory), start_(start) {}

  // The other writers all end here, one byte at a time, each with its own segment and offset. That
  // keeps the wrap right even for a word split across the segment's end, where Memory::SetWord
  // would run on linearly.
  void Byte(uint16_t offset, uint8_t value) {
    memory_.SetByte(start_.Plus(offset).Linear(), value);
  }
  void Word(uint16_t offset, uint16_t value) {
    Byte(offset, LowByte(value));
    Byte(static_cast<uint16_t>(offset + 1), HighByte(value));
  }
  void DoubleWord(uint16_t offset, uint32_t value) {
    Word(offset, static_cast<uint16_t>(value & 0xFFFF));
    Word(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
  }
  // Offset first, then segment: the order in which the processor loads a far pointer from memory.
  void Pointer(uint16_t offset, FarPtr value) {
    Word(offset, value.offset);
    Word(static_cast<uint16_t>(offset + 2), value.segment);
  }
  // Clears from the start of the block, so it has to come before the fields are written.
  void Zero(uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) Byte(i, 0);
  }
  // Takes one byte more than the text, for the terminating zero: "VESA" at offset 0 fills bytes 0
  // to 4.
  void String(uint16_t offset, std::string_view text) {
    for (char c : text) Byte(offset++, static_cast<uint8_t>(c));
    Byte(offset, 0);
  }

 private:
  Memory& memory_;
  FarPtr start_;
};

// The code goes to AH and kSupported to AL: success is AX=004Fh, failure 014Fh, and a call that is
// invalid in the current mode 034Fh.
uint16_t Status(uint8_t code) { return MakeWord(code, kSupported); }

// The installed list and FindEntry share this limit, so a mode beyond the capacity is neither
// listed nor found, and the terminator still has its place.
std::size_t ListLength(const VbeConfig& vbe) {
  return std::min<std::size_t>(vbe.modes.size(), kVbeLongModeListCapacity);
}

// The first entry of the list with that number.
const VbeModeEntry* FindEntry(const VbeConfig& vbe, uint16_t number) {
  // Only the number bits count, on both sides, so a number that carries flag bits outside the mask
  // still finds its entry. The pointer returned leads into vbe.modes and lasts only as long as
  // that vector is left unchanged.
  const uint16_t wanted = number & kModeNumberMask;
  const std::size_t length = ListLength(vbe);
  for (std::size_t i = 0; i < length; ++i) {
    if ((vbe.modes[i].number & kModeNumberMask) == wanted) return &vbe.modes[i];
  }
  return nullptr;
}

// Numbers go in as configured, without masking. The 21 default modes take 42 bytes, with the end
// mark at byte 42; an empty list is the end mark alone. The address comes from VbeModeListAddress,
// as in ControllerInformation, so the pointer handed out leads to this data.
void InstallModeList(Memory& memory, const VbeConfig& vbe) {
  const std::size_t length = ListLength(vbe);
  // Laid out linearly: a long list runs on from segment D000h into E000h.
  const uint32_t start = VbeModeListAddress(vbe).Linear();
  for (std::size_t i = 0; i < length; ++i) {
    memory.SetWord(start + static_cast<uint32_t>(2 * i), vbe.modes[i].number);
  }
  memory.SetWord(start + static_cast<uint32_t>(2 * length), kListEnd);
}

void InstallOemData(Memory& memory) {
  BlockWriter rom(memory, kVbeOemString);
  rom.String(kOemNameOffset, kOemName);
  rom.String(kVendorNameOffset, kVendorName);
  rom.String(kProductNameOffset, kProductName);
  rom.String(kProductRevisionOffset, kProductRevision);
  memory.SetByte(kVbeWindowFunction.Linear(), kFarReturn);
}

// The signature is the caller's own, left in the buffer before the call, so it must be read before
// the block is cleared.
bool AsksForVbe2(const Memory& memory, FarPtr block) {
  static constexpr std::string_view kVbe2 = "VBE2";
  for (uint16_t i = 0; i < kVbe2.size(); ++i) {
    if (memory.Byte(block.Plus(i).Linear()) != static_cast<uint8_t>(kVbe2[i])) return false;
  }
  return true;
}

// 4F00h.
void ControllerInformation(Memory& memory, const VbeConfig& vbe, Registers& regs) {
  const FarPtr blockAddress{regs.es, regs.di};
  // This comes before Zero and the "VESA" signature, which both overwrite the caller's "VBE2". A
  // configured version below 2.0 ignores the request and gives the short block.
  const bool vbe2 = vbe.version >= 0x0200 && AsksForVbe2(memory, blockAddress);
  BlockWriter block(memory, blockAddress);
  block.Zero(vbe2 ? kControllerBlockBytesVbe2 : kControllerBlockBytes);
  using namespace controller;
  block.String(kSignature, "VESA");  // the terminator is overwritten by the version
  block.Word(kVersion, vbe.version);
  block.Pointer(kOemString, kVbeOemString.Plus(kOemNameOffset));
  block.DoubleWord(kCapabilities, 0x00000000);  // a fixed 6-bit DAC (no function 4F08h)
  // The mode list and the OEM strings stay in emulated memory outside the caller's block, where
  // InstallVbeBios put them, so the pointers still hold after the caller reuses its buffer.
  block.Pointer(kVideoModes, VbeModeListAddress(vbe));
  block.Word(kTotalMemory, kTotalMemoryBlocks);
  if (vbe2) {
    block.Word(kOemSoftwareRev, kOemSoftwareRevision);
    block.Pointer(kOemVendorName, kVbeOemString.Plus(kVendorNameOffset));
    block.Pointer(kOemProductName, kVbeOemString.Plus(kProductNameOffset));
    block.Pointer(kOemProductRev, kVbeOemString.Plus(kProductRevisionOffset));
  }
  regs.ax = Status(kSuccess);
}

// Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2, 24 bits give 3.
uint16_t BytesPerPixel(uint8_t bitsPerPixel) {
  return static_cast<uint16_t>((bitsPerPixel + 7) / 8);
}

uint8_t Planes(const VbeModeEntry& mode) { return mode.bitsPerPixel == 4 ? 4 : 1; }

uint16_t BytesPerScanLine(const VbeModeEntry& mode) {
  // A configured length wins over the computed one, even when it is 0.
  if (mode.bytesPerScanLine) return *mode.bytesPerScanLine;
  // The low 16 bits, as the field holds them.
  return static_cast<uint16_t>(ScanLineBytes(mode) & 0xFFFF);
}

// Complete screens that fit in the video memory, beyond the first.
uint8_t ImagePages(const VbeModeEntry& mode) {
  if (mode.imagePages) return *mode.imagePages;
  // An 800 x 600 mode at 4 bits has lines of 100 bytes in four planes: 100 * 600 * 4 = 240000
  // bytes a page.
  const uint32_t pageBytes = uint32_t{BytesPerScanLine(mode)} * mode.height * Planes(mode);
  // A page of 0 bytes would divide by zero. A page larger than the memory would give 0 - 1, which
  // wraps in unsigned arithmetic and would come out as 255 pages instead of none.
  if (pageBytes == 0 || pageBytes > kVbeVideoMemoryBytes) return 0;
  // The first screen is not counted: memory for 3.4 pages gives 2. The cap keeps the count within
  // its byte field.
  return static_cast<uint8_t>(std::min<uint32_t>(kVbeVideoMemoryBytes / pageBytes - 1, 255));
}

uint8_t MemoryModel(uint8_t bitsPerPixel) {
  if (bitsPerPixel < 8) return kPlanar;
  if (bitsPerPixel == 8) return kPackedPixel;
  return kDirectColour;
}

// The members stand in the order of the block's bytes, each size before its position; the
// initialisers in DirectColourLayout depend on that order.
struct ColourLayout {
  uint8_t redSize, redPosition, greenSize, greenPosition, blueSize, bluePosition, reservedSize,
      reservedPosition;
};

// Positions are the lowest bit of each field. At 16 bits red has 5 bits from bit 11, green 6 from
// bit 5 and blue 5 from bit 0, so full red is F800h. Other depths, such as 4 and 8 bits, get all
// zeros, as their pixels are palette indexes.
ColourLayout DirectColourLayout(uint8_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 15:
      return {5, 10, 5, 5, 5, 0, 1, 15};
    case 16:
      return {5, 11, 6, 5, 5, 0, 0, 0};
    case 24:
      return {8, 16, 8, 8, 8, 0, 0, 0};
    case 32:
      return {8, 16, 8, 8, 8, 0, 8, 24};
    default:
      return {};
  }
}

void WriteColourLayout(BlockWriter& block, uint16_t offset, const ColourLayout& layout) {
  const uint8_t bytes[] = {layout.redSize,       layout.redPosition,     layout.greenSize,
                           layout.greenPosition, layout.blueSize,        layout.bluePosition,
                           layout.reservedSize,  layout.reservedPosition};
  for (uint8_t byte : bytes) block.Byte(offset++, byte);
}

// The linear frame buffer bit depends on the BIOS version alone, the supported bit on the entry
// alone, so a mode can be listed and described yet marked as not supported. A supported mode under
// version 2.0 gives 009Fh, under 1.2 001Fh.
uint16_t ModeAttributes(const VbeModeEntry& mode, uint16_t version) {
  uint16_t attributes = kAttrExtendedInfo | kAttrBiosOutput | kAttrColour | kAttrGraphics;
  if (mode.supported) attributes |= kAttrSupported;
  if (version >= 0x0200) attributes |= kAttrLinearFrameBuffer;
  return attributes;
}

void WriteModeBlock(BlockWriter& block, const VbeModeEntry& mode, uint16_t version) {
  const uint16_t bytesPerScanLine = BytesPerScanLine(mode);
  const uint8_t imagePages = ImagePages(mode);
  const ColourLayout colours = DirectColourLayout(mode.bitsPerPixel);
  using namespace mode_info;
  // Clearing first lets the early returns below leave the fields of later VBE versions at zero.
  block.Zero(kModeBlockBytes);
  block.Word(kModeAttributes, ModeAttributes(mode, version));
  block.Byte(kWinAAttributes, mode.winAAttributes);
  block.Byte(kWinBAttributes, mode.winBAttributes);
  block.Word(kWinGranularity, mode.winGranularityKb);
  block.Word(kWinSize, kWindowSizeKb);
  // A window that does not exist reports segment 0. When both exist they share A000h.
  block.Word(kWinASegment, (mode.winAAttributes & kWindowExists) ? kWindowSegment : 0);
  block.Word(kWinBSegment, (mode.winBAttributes & kWindowExists) ? kWindowSegment : 0);
  block.Pointer(kWinFuncPtr, kVbeWindowFunction);
  block.Word(kBytesPerScanLine, bytesPerScanLine);
  block.Word(kXResolution, mode.width);
  block.Word(kYResolution, mode.height);
  block.Byte(kXCharSize, 8);
  // 400 lines already take the 16-line cell, so 640 x 400 and 320 x 200 both come to 25 text rows.
  block.Byte(kYCharSize, mode.height < 400 ? 8 : 16);
  block.Byte(kNumberOfPlanes, Planes(mode));
  block.Byte(kBitsPerPixel, mode.bitsPerPixel);
  block.Byte(kNumberOfBanks, 1);  // banks of scan lines: one, the memory is not interleaved
  block.Byte(kMemoryModel, MemoryModel(mode.bitsPerPixel));
  block.Byte(kBankSize, 0);
  block.Byte(kNumberOfImagePages, imagePages);
  block.Byte(kReserved, 1);  // 1 from VBE 1.2 on
  WriteColourLayout(block, kColourLayout, colours);
  if (version < 0x0200) return;
  block.DoubleWord(kPhysBasePtr, kLinearFrameBuffer);
  if (version < 0x0300) return;
  // The banked and the linear view report the same line length, page count and colour layout.
  block.Word(kLinBytesPerScanLine, bytesPerScanLine);
  block.Byte(kBnkNumberOfImagePages, imagePages);
  block.Byte(kLinNumberOfImagePages, imagePages);
  WriteColourLayout(block, kLinColourLayout, colours);
}

// 4F01h.
void ModeInformation(Memory& memory, const VbeConfig& vbe, Registers& regs) {
  const VbeModeEntry* mode = FindEntry(vbe, regs.cx);
  // AX stays 4F01h, so the caller finds 01h in AL instead of 4Fh, as if the function did not
  // exist. This is tested before infoFails and wins when both are set.
  if (mode != nullptr && mode->infoUnanswered) return;
  if (mode == nullptr || mode->infoFails) {
    // The caller's block is left untouched on failure.
    regs.ax = Status(kFailed);
    return;
  }
  BlockWriter block(memory, FarPtr{regs.es, regs.di});
  WriteModeBlock(block, *mode, vbe.version);
  regs.ax = Status(kSuccess);
}

// 4F03h.
void CurrentMode(uint16_t currentMode, Registers& regs) {
  // BX gets the number just as it was passed in, flag bits included; WindowControl masks it for
  // itself.
  regs.bx = currentMode;
  regs.ax = Status(kSuccess);
}

// The state is three words in emulated memory: the mode the positions belong to, then window A's
// and window B's position.
uint32_t WindowStateLinear(uint16_t field) { return kVbeWindowState.Plus(field).Linear(); }

// Positions set in another mode than the current one no longer count: a mode set puts both
// windows back at 0.
uint16_t WindowPosition(const Memory& memory, uint16_t mode, uint8_t window) {
  // A read only ignores outdated positions; the words themselves stay until SetWindowPosition next
  // writes them.
  if (memory.Word(WindowStateLinear(kStateMode)) != mode) return 0;
  return memory.Word(WindowStateLinear(static_cast<uint16_t>(kStateWindowA + 2 * window)));
}

void SetWindowPosition(Memory& memory, uint16_t mode, uint8_t window, uint16_t position) {
  // Both windows are cleared before one is stored, or the other would bring its old position into
  // the new mode. With B at 5 from mode 101h, setting A to 3 in mode 103h leaves 103h, 3, 0.
  if (memory.Word(WindowStateLinear(kStateMode)) != mode) {
    memory.SetWord(WindowStateLinear(kStateMode), mode);
    memory.SetWord(WindowStateLinear(kStateWindowA), 0);
    memory.SetWord(WindowStateLinear(kStateWindowA + 2), 0);
  }
  memory.SetWord(WindowStateLinear(static_cast<uint16_t>(kStateWindowA + 2 * window)), position);
}

bool WindowExists(const VbeModeEntry& mode, uint8_t window) {
  // The number comes straight from BL; refusing all but 0 and 1 keeps the later access within the
  // two position words.
  if (window > 1) return false;
  return ((window == 0 ? mode.winAAttributes : mode.winBAttributes) & kWindowExists) != 0;
}

// The window must stay inside the video memory.
bool PositionFits(const VbeModeEntry& mode, uint16_t position) {
  // The position counts granules, not bytes: at a granularity of 64 KB, position 2 starts at byte
  // 131072. The product is taken in 64 bits because large factors could pass 32.
  const uint64_t startBytes = uint64_t{position} * mode.winGranularityKb * 1024;
  return startBytes < kVbeVideoMemoryBytes;
}

// 4F05h.
void WindowControl(Memory& memory, const VbeConfig& vbe, uint16_t currentMode, Registers& regs) {
  const uint16_t current = currentMode & kModeNumberMask;
  const VbeModeEntry* mode = FindEntry(vbe, current);
  if (mode == nullptr) {
    regs.ax = Status(kInvalidInMode);
    return;
  }
  const uint8_t window = regs.Bl();
  if (!WindowExists(*mode, window)) {
    regs.ax = Status(kFailed);
    return;
  }
  switch (regs.Bh()) {
    case 0x00:
      if (!PositionFits(*mode, regs.dx)) {
        regs.ax = Status(kFailed);
        return;
      }
      SetWindowPosition(memory, current, window, regs.dx);
      break;
    case 0x01:
      regs.dx = WindowPosition(memory, current, window);
      break;
    default:
      regs.ax = Status(kFailed);
      return;
  }
  regs.ax = Status(kSuccess);
}

}  // namespace

// The result is not cut to 16 bits. 800 pixels take 100 bytes at 4 bits, for one plane, and 1600
// at 15 bits.
uint32_t ScanLineBytes(const VbeModeEntry& mode) {
  // Planar modes: one bit per pixel in each plane.
  if (mode.bitsPerPixel < 8) return (uint32_t{mode.width} + 7) / 8;
  return uint32_t{mode.width} * BytesPerPixel(mode.bitsPerPixel);
}

// Fields not named here keep VbeModeEntry's own defaults. Programs see the modes in this order.
std::vector<VbeModeEntry> DefaultVbeModes() {
  std::vector<VbeModeEntry> modes = {
      {.number = 0x100, .width = 640, .height = 400, .bitsPerPixel = 8},
      {.number = 0x101, .width = 640, .height = 480, .bitsPerPixel = 8},
      {.number = 0x102, .width = 800, .height = 600, .bitsPerPixel = 4},
      {.number = 0x103, .width = 800, .height = 600, .bitsPerPixel = 8},
      {.number = 0x104, .width = 1024, .height = 768, .bitsPerPixel = 4},
      {.number = 0x105, .width = 1024, .height = 768, .bitsPerPixel = 8},
      {.number = 0x106, .width = 1280, .height = 1024, .bitsPerPixel = 4},
      {.number = 0x107, .width = 1280, .height = 1024, .bitsPerPixel = 8},
      {.number = 0x10D, .width = 320, .height = 200, .bitsPerPixel = 15},
      {.number = 0x10E, .width = 320, .height = 200, .bitsPerPixel = 16},
      {.number = 0x10F, .width = 320, .height = 200, .bitsPerPixel = 24},
      {.number = 0x110, .width = 640, .height = 480, .bitsPerPixel = 15},
      {.number = 0x111, .width = 640, .height = 480, .bitsPerPixel = 16},
      {.number = 0x112, .width = 640, .height = 480, .bitsPerPixel = 24},
      {.number = 0x113, .width = 800, .height = 600, .bitsPerPixel = 15},
      {.number = 0x114, .width = 800, .height = 600, .bitsPerPixel = 16},
      {.number = 0x115, .width = 800, .height = 600, .bitsPerPixel = 24},
      {.number = 0x116, .width = 1024, .height = 768, .bitsPerPixel = 15},
      {.number = 0x117, .width = 1024, .height = 768, .bitsPerPixel = 16},
      {.number = 0x118, .width = 1024, .height = 768, .bitsPerPixel = 24},
      {.number = 0x150, .width = 320, .height = 200, .bitsPerPixel = 8},
  };
  return modes;
}

// A list of exactly the ROM capacity still goes to the ROM; one entry more moves the whole list to
// the long area. Installing and reporting must both ask here, or the pointer would miss the list.
FarPtr VbeModeListAddress(const VbeConfig& vbe) {
  return vbe.modes.size() <= kVbeRomModeListCapacity ? kVbeRomModeList : kVbeLongModeList;
}

// This has to run before a program calls 4F00h, which only hands out pointers to what is written
// here. Without a VBE BIOS, memory is left as it was.
void InstallVbeBios(Memory& memory, const VbeConfig& vbe) {
  if (!vbe.present) return;
  InstallOemData(memory);
  InstallModeList(memory, vbe);
}

// The function number is in AL. The caller supplies the current mode, as none is kept here beyond
// the window state's mode word, which may be out of date.
void VbeBiosCall(Memory& memory, const VbeConfig& vbe, uint16_t currentMode, Registers& regs) {
  switch (regs.Al()) {
    case 0x00:
      ControllerInformation(memory, vbe, regs);
      break;
    case 0x01:
      ModeInformation(memory, vbe, regs);
      break;
    case 0x03:
      CurrentMode(currentMode, regs);
      break;
    case 0x05:
      WindowControl(memory, vbe, currentMode, regs);
      break;
    default:
      break;  // not supported: AL stays the function number
  }
}
