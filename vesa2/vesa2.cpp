/*
 * Finds out through the video BIOS what VESA modes the machine offers and works out the window and
 * page layout of a mode. InitVesa2 drives it: controller block, version, current mode, then either
 * a search of the mode list (text mode) or PrepareMode (any other mode). Each BIOS call leaves its
 * AX in VesaStatus, which VesaCheck judges; a failure ends the program in VesaFatal. The order
 * matters, because the steps share two memory blocks: FindMode needs the controller block filled,
 * and the layout code reads whatever mode ReadModeInfo asked for last.
 */
#include "vesa2/vesa2.h"

#include <cstring>

#include "console/console.h"
#include "console/reports.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/registers.h"
#include "vesa2/hex.h"
#include "vesa2/vesa2_internal.h"

// AX of the latest VBE call. The next call overwrites it, so a check must follow its call
// directly.
uint16_t VesaStatus = 0;
// Both blocks lie in the machine's own memory, because the BIOS fills them through a segment and
// offset in ES:DI.
const DataArea VbeInfoBlock(512);
const DataArea ModeInfoBlock(256);
uint8_t ReadWindow = 0;
uint8_t WriteWindow = 0;
uint8_t GranularityShift = 0;
uint8_t WriteWindowPosition = 0;
uint8_t ReadWindowPosition = 0;
uint8_t DisplayPage = 0;
uint8_t ActivePage = 0;
uint8_t LastPage = 0;
int32_t ActivePageOffset = 0;
int32_t PageSize = 0;
std::array<PageEntry, kPageTableEntries> PageTable{};
// Offset just past the last page: after BuildPageTable it is PageSize times LastPage + 1, subject
// to the 32-bit wrap.
int32_t PagesEnd = 0;
// Serves two loops: a byte offset into the mode list in FindMode, a page number in BuildPageTable.
uint16_t VesaIndex = 0;
uint16_t CurrentMode = 0;

namespace {

constexpr uint8_t kVbeSupported = 0x4F;  // AL of a successful call
constexpr uint16_t kListEnd = 0xFFFF;
// The step after it gives 65,522, which still fits in 16 bits; without the bound, a list with no
// end mark would wrap the index to 0 and be searched forever.
constexpr uint16_t kLastListOffset = 65520;  // the highest offset whose entry is examined
constexpr uint8_t kReadable = 0x02;
constexpr uint8_t kWriteable = 0x04;
constexpr uint8_t kLastPossiblePage = kPageTableEntries - 1;

// Chosen by the row width: 20 + 57 + 2 = 79 columns for the context line, 3 + 76 + 1 = 80 for the
// message line.
constexpr std::size_t kFatalContextLength = 57;
constexpr std::size_t kFatalMessageLength = 76;
constexpr uint8_t kExitCode = 1;

uint8_t ModeByte(uint16_t offset) { return PeekByte(ModeInfoBlock.Pointer().Plus(offset)); }
uint16_t ModeWord(uint16_t offset) { return PeekWord(ModeInfoBlock.Pointer().Plus(offset)); }

// The BIOS stores a far pointer with its offset in the low word and its segment in the high word.
FarPtr VideoModePtr() {
  const FarPtr field = VbeInfoBlock.Pointer().Plus(kVbeInfoVideoModePtr);
  return FarPtr{PeekWord(field.Plus(2)), PeekWord(field)};
}

// The 16-bit word at that byte offset of the mode list, within the list's segment.
uint16_t ModeListWord(uint16_t offset) { return PeekWord(VideoModePtr().Plus(offset)); }

// The registers go by reference, so a caller can read its results from BX or DX afterwards.
uint16_t CallVbe(Registers& regs) {
  Intr(kVideoBiosInterrupt, regs);
  VesaStatus = regs.ax;
  return VesaStatus;
}

bool LastCallSucceeded() { return LowByte(VesaStatus) == kVbeSupported; }

uint8_t BytesPerPixel(uint8_t bitsPerPixel) {
  // 15 bits occupy two bytes, but 15 >> 3 would give 1. Depths below 8 give 0.
  return bitsPerPixel == 15 ? 2 : static_cast<uint8_t>(bitsPerPixel >> 3);
}

// Refused below 1.2; any major version of 2 or more passes, whatever its minor byte.
bool VersionAccepted(uint16_t version) {
  const uint8_t major = HighByte(version);
  const uint8_t minor = LowByte(version);
  return major != 0 && !(major == 1 && minor < 2);
}

Text ModeInfoContext(uint16_t mode) {
  return Cp437("la lecture des informations sur le mode vidéo ") + HexWord(mode);
}

// Callers rely on this not returning: they carry no value for the refused case. That holds because
// VesaFatal ends in Halt.
[[noreturn]] void RefuseMode(uint16_t mode, const char* messageUtf8) {
  VesaFatal(Cp437("l'initialisation du mode vidéo ") + HexWord(mode), Cp437(messageUtf8));
}

// Judges the block, not the list entry, so ReadModeInfo must have run for the mode in question.
// Bit 0 of the attributes says that the hardware supports the mode.
bool ModeMatches(uint16_t width, uint16_t height, uint8_t bitsPerPixel) {
  return (ModeWord(kModeInfoAttributes) & 0x0001) != 0 && ModeWord(kModeInfoXResolution) == width &&
         ModeWord(kModeInfoYResolution) == height &&
         ModeByte(kModeInfoBitsPerPixel) == bitsPerPixel;
}

// Reading and writing are decided separately, with window A preferred for both. A mode may
// therefore read through A and write through B, and later code must not assume one window for
// both.
void ChooseWindows(uint16_t mode) {
  const uint8_t windowA = ModeByte(kModeInfoWinAAttributes);
  const uint8_t windowB = ModeByte(kModeInfoWinBAttributes);
  if (windowA & kReadable) {
    ReadWindow = 0;
  } else if (windowB & kReadable) {
    ReadWindow = 1;
  } else {
    RefuseMode(mode, "Aucune fenêtre lisible");
  }
  if (windowA & kWriteable) {
    WriteWindow = 0;
  } else if (windowB & kWriteable) {
    WriteWindow = 1;
  } else {
    RefuseMode(mode, "Aucune fenêtre écrisible");
  }
}

// Pages of whole scan lines, one after the other from offset 0. The 32-bit arithmetic wraps
// (in unsigned form) rather than overflowing, for modes too large to be real.
void BuildPageTable(uint16_t bytesPerScanLine) {
  const uint8_t imagePages = ModeByte(kModeInfoNumberOfImagePages);
  // The BIOS counts image pages beyond the first, so the count is also the number of the last
  // page. The sum is made in size_t, as 255 + 1 would not fit in a byte.
  LastPage = std::size_t{imagePages} + 1 <= kPageTableEntries ? imagePages : kLastPossiblePage;
  const uint32_t pageSize = uint32_t{bytesPerScanLine} * ModeWord(kModeInfoYResolution);
  PageSize = static_cast<int32_t>(pageSize);
  uint32_t pagesEnd = 0;
  PagesEnd = 0;
  for (VesaIndex = 0;; ++VesaIndex) {
    PageTable[VesaIndex] = PageEntry{static_cast<uint16_t>(pagesEnd % bytesPerScanLine),
                                     static_cast<uint16_t>(pagesEnd / bytesPerScanLine),
                                     static_cast<int32_t>(pagesEnd)};
    pagesEnd += pageSize;
    PagesEnd = static_cast<int32_t>(pagesEnd);
    if (VesaIndex == LastPage) break;  // VesaIndex stays at the last page, as a for loop leaves it
  }
  ActivePageOffset = PageTable[ActivePage].offset;
}

}  // namespace

// Clears the blocks as well as the variables: a call that passes the check without filling the
// block then leaves a granularity of 0, which PrepareMode refuses.
void ResetVesa2() {
  VesaStatus = 0;
  std::memset(MemoryAt(VbeInfoBlock.Pointer(), VbeInfoBlock.Size()), 0, VbeInfoBlock.Size());
  std::memset(MemoryAt(ModeInfoBlock.Pointer(), ModeInfoBlock.Size()), 0, ModeInfoBlock.Size());
  ReadWindow = 0;
  WriteWindow = 0;
  GranularityShift = 0;
  WriteWindowPosition = 0;
  ReadWindowPosition = 0;
  DisplayPage = 0;
  ActivePage = 0;
  LastPage = 0;
  ActivePageOffset = 0;
  PageSize = 0;
  PageTable.fill(PageEntry{});
  PagesEnd = 0;
  VesaIndex = 0;
  CurrentMode = 0;
}

Text VesaStatusText() {
  if (LowByte(VesaStatus) == kVbeSupported) return Cp437("Aucune erreur!");
  // Must stand before the switch, where a status of 0 would fall to the default and read as
  // unknown error 0h.
  if (VesaStatus == 0) {
    return Cp437("Erreur=0 ! Si vous lisez ce message, le programme est bogué");
  }
  switch (HighByte(VesaStatus)) {
    case 0x01:
      return Cp437("Appel de fonction échoué");
    case 0x02:
      return Cp437("Fonction non supporté par la carte vidéo ou l'écran");
    case 0x03:
      return Cp437("Fonction invalide dans ce mode vidéo");
    default:
      return Cp437("Erreur VESA inconnue (") + HexByte(LowByte(VesaStatus)) + Cp437(")");
  }
}

// Only AL decides, so a call with AL = 4Fh and a non-zero AH passes, and its block may then be
// unchanged.
void VesaCheck(const Text& context) {
  if (LastCallSucceeded()) return;
  VesaFatal(context, VesaStatusText());
}

void VesaFatal(const Text& context, const Text& message) {
  const Text shownContext = Cut(context, kFatalContextLength);
  const Text shownMessage = Cut(message, kFatalMessageLength);
  // Comes before any output, so that the report also shows when the program was in a graphics
  // mode.
  ConsoleTextMode();
  TextAttribute = colour::kLightRed;
  ConsoleWrite(Cp437("Erreur "));
  ConsoleWriteColored(Cp437("VESA"), colour::kYellow);
  ConsoleWrite(Cp437(" lors de "));
  ConsoleWrite(shownContext);
  ConsoleWriteLn(Cp437(" :"));
  ConsoleWriteColored(Cp437("└> "), colour::kWhite);
  TextAttribute = colour::kLightGrey;
  ConsoleWrite(shownMessage);
  ConsoleWriteLn(Cp437("."));
  // The hook sees the finished report but not yet the closing empty row.
  if (BeforeHaltHook != nullptr) BeforeHaltHook();
  ConsoleNewLine();
  Halt(kExitCode);  // always 1: ErrorExitCode is the general reports' own
}

void GetControllerInfo() {
  Registers regs;
  regs.ax = 0x4F00;
  regs.es = VbeInfoBlock.Pointer().segment;
  regs.di = VbeInfoBlock.Pointer().offset;
  CallVbe(regs);
}

uint16_t GetCurrentMode() {
  Registers regs;
  regs.ax = 0x4F03;
  CallVbe(regs);
  // The top bits of BX are flags, not part of the number. The value is returned even after a
  // failed call, so the caller has to check VesaStatus.
  return regs.bx & kModeNumberMask;
}

// Returns the first supported match and leaves VesaIndex at its offset and its information in the
// block. It does not return without a match.
uint16_t FindMode(uint16_t width, uint16_t height, uint8_t bitsPerPixel) {
  VesaIndex = 0;
  uint16_t mode = ModeListWord(VesaIndex);
  while (mode != kListEnd && VesaIndex <= kLastListOffset) {
    ReadModeInfo(mode);
    if (ModeMatches(width, height, bitsPerPixel)) return mode;
    VesaIndex += 2;
    mode = ModeListWord(VesaIndex);
  }
  const Text context = Cp437("la recherche d'un mode vidéo");
  // The last word read tells the failures apart: the end mark means the whole list was searched,
  // any other word that the offset bound stopped the loop.
  if (mode == kListEnd) {
    VesaFatal(context, Cp437("Mode vidéo (") + DecimalText(width) + "x" + DecimalText(height) +
                           "x" + DecimalText(bitsPerPixel) + Cp437(") introuvable"));
  }
  VesaFatal(context, Cp437("La liste des modes est incorrecte"));
}

void ReadModeInfo(uint16_t mode) {
  Registers regs;
  regs.ax = 0x4F01;
  regs.cx = mode;
  regs.es = ModeInfoBlock.Pointer().segment;
  regs.di = ModeInfoBlock.Pointer().offset;
  CallVbe(regs);
  VesaCheck(ModeInfoContext(mode));
  // The unit's own count of 64 KB banks replaces the BIOS's value: one more than the whole
  // banks, so a size of exactly n banks counts n + 1.
  const uint32_t size = uint32_t{ModeWord(kModeInfoXResolution)} * ModeWord(kModeInfoYResolution) *
                        BytesPerPixel(ModeByte(kModeInfoBitsPerPixel));
  // 320 x 200 x 8 is 64,000 bytes and gives 1; 640 x 480 x 8 is 307,200 bytes, four whole banks,
  // and gives 5. Only the low byte is kept.
  PokeByte(ModeInfoBlock.Pointer().Plus(kModeInfoNumberOfBanks),
           static_cast<uint8_t>(((size >> 16) + 1) & 0xFF));
}

bool ComputeGranularityShift() {
  WriteWindowPosition = 0;
  ReadWindowPosition = 0;
  uint16_t granularity = ModeWord(kModeInfoWinGranularity);
  // Doubling 0 would never reach 64, so this test keeps the loop below finite. GranularityShift is
  // left as it was.
  if (granularity == 0) return false;
  uint8_t shift = 0;
  // The granularity is in KB, and the shift is the number of doublings up to a 64 KB bank: 64
  // gives 0, and 4 gives 4 (8, 16, 32, 64).
  while (granularity < 64) {
    granularity = static_cast<uint16_t>(granularity * 2);
    ++shift;
  }
  GranularityShift = shift;
  return true;
}

uint16_t GetWindowPosition(uint8_t window) {
  Registers regs;
  regs.ax = 0x4F05;
  // BH = 1 asks for the position, where 0 would set it.
  regs.SetBh(0x01);
  regs.SetBl(window);
  CallVbe(regs);  // not tested: a failed call's DX is taken as it comes
  return regs.dx;
}

// Each step uses the one before: the block gives the granularity and windows, and the chosen
// windows are the ones asked for their positions. ComputeGranularityShift zeroes those positions,
// so it has to run before they are read.
void PrepareMode(uint16_t mode) {
  ReadModeInfo(mode);
  if (!ComputeGranularityShift()) {
    RefuseMode(mode, "Information sur le mode vidéo ou mode vidéo incorrect");
  }
  ChooseWindows(mode);
  ReadWindowPosition = LowByte(GetWindowPosition(ReadWindow));
  WriteWindowPosition = LowByte(GetWindowPosition(WriteWindow));
  // The page table divides by the scan line: a mode without one is as unusable as one
  // without a granularity.
  const uint16_t bytesPerScanLine = ModeWord(kModeInfoBytesPerScanLine);
  if (bytesPerScanLine == 0) {
    RefuseMode(mode, "Information sur le mode vidéo ou mode vidéo incorrect");
  }
  DisplayPage = 0;
  // Set before the page table is built, as BuildPageTable takes ActivePageOffset from this page's
  // entry.
  ActivePage = 1;
  BuildPageTable(bytesPerScanLine);
}

void InitVesa2() {
  ResetVesa2();
  GetControllerInfo();
  VesaCheck(
      Cp437("la lecture des information sur le VESA (Video Electronics Standarts Association)"));
  if (!VersionAccepted(PeekWord(VbeInfoBlock.Pointer().Plus(kVbeInfoVersion)))) {
    VesaFatal(Cp437("l'initialisation de l'unité Vesa2"),
              Cp437("Version du VESA 1.2 au minimum demandée"));
  }
  CurrentMode = GetCurrentMode();
  VesaCheck(Cp437("la lecture du mode vidéo actuel"));
  // Any mode but text mode is prepared, even one the VESA list lacks; such a mode is refused there
  // for its missing granularity.
  if (CurrentMode != kTextMode) {
    PrepareMode(CurrentMode);
    return;
  }
  // No mode is set here: only its number and information are kept, and the window and page
  // variables stay zero.
  CurrentMode = FindMode(320, 200, 8);
  VesaCheck(Cp437("la recherche du mode 320x200x8"));
  ReadModeInfo(CurrentMode);
  VesaCheck(Cp437("la lecture des information sur le mode vidéo 320x200x8 (VESA)"));
}
