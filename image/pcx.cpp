#include "image/pcx.h"

#include <cstring>

#include "console/reports.h"
#include "graphics/palette.h"
#include "image/byte_reader.h"
#include "image/file_open.h"
#include "platform/cycle_meter.h"
#include "platform/data_area.h"
#include "platform/dos_files.h"
#include "platform/pc.h"

namespace {

// The header's fields, by offset (16-bit fields little-endian).
constexpr uint16_t kManufacturer = 0;
constexpr uint16_t kVersion = 1;
constexpr uint16_t kEncoding = 2;
constexpr uint16_t kBitsPerPixel = 3;
constexpr uint16_t kXmax = 8;
constexpr uint16_t kYmax = 10;
constexpr uint16_t kNPlanes = 65;
constexpr uint16_t kHeaderBytes = 128;

constexpr uint16_t kPaletteBytes = 768;
constexpr uint16_t kLineBufferBytes = 29184;
constexpr uint32_t kLargestRunOvershoot = 62;  // a run of 63 opened at the line's last column
constexpr uint32_t kSegmentBytes = 65536;      // rows are placed by a 16-bit offset
constexpr const char* kSizeRefusal = "L'image doit avoir une taille de 320x200 ou 256x256 pixels";

DataArea PcxHeader(kHeaderBytes);
DataArea LineBuffer(kLineBufferBytes);
uint16_t LineLength = 0;
uint16_t EncodedLineLength = 0;
uint16_t TargetOffset = 0;

uint16_t HeaderWord(uint16_t offset) { return PeekWord(PcxHeader.Pointer().Plus(offset)); }
uint8_t HeaderByte(uint16_t offset) { return PeekByte(PcxHeader.Pointer().Plus(offset)); }

// The first header test that fails, or nothing.
const char* HeaderRefusal() {
  if (HeaderByte(kManufacturer) != 10)
    return "Cette image n'est pas au format Zsoft Paintbrush (.pcx)";
  if (HeaderByte(kVersion) != 5) return "Version de l'image non supportée (demandée : 3.0)";
  if (HeaderByte(kEncoding) != 1) return "Compression inconnu";
  if (HeaderByte(kBitsPerPixel) != 8) return "Une image en 8 bits/pixel est demandée";
  if (uint32_t{HeaderWord(kXmax)} * HeaderWord(kYmax) > 65536) return kSizeRefusal;
  return nullptr;
}

// Whether the picture fits the target (targetWidth x targetHeight bytes, row r at byte
// r x targetWidth), one 64 KB segment from the first row's start to the last row's end, and the
// line buffer with a final run's overshoot; a picture that does not is refused before anything
// is written.
bool FitsItsAreas(uint16_t targetWidth, uint16_t targetHeight) {
  const uint32_t width = uint32_t{HeaderWord(kXmax)} + 1;
  const uint32_t height = uint32_t{HeaderWord(kYmax)} + 1;
  if (width > targetWidth || height > targetHeight) return false;
  const uint32_t encodedWidth = width + (width & 1);
  const uint64_t spanBytes = uint64_t{height - 1} * targetWidth + width;
  return spanBytes <= kSegmentBytes && encodedWidth + kLargestRunOvershoot <= kLineBufferBytes;
}

// Decodes one line into the LineBuffer from its first byte; a run may pass the line's end.
void DecodeLine(uint8_t* line) {
  uint32_t column = 0;
  while (column < EncodedLineLength) {
    Charge(CpuOp::kLoopStep);
    Charge(CpuOp::kCompareBranch);
    const uint8_t b = ReaderNextByte();
    if (b >= 0xC0) {
      const uint8_t count = b & 0x3F;
      Charge(CpuOp::kAdd, 2);  // the mask and the column's step
      Charge(CpuOp::kMemoryWrite, count);
      std::memset(line + column, ReaderNextByte(), count);
      column += count;
    } else {
      Charge(CpuOp::kMemoryWrite);
      line[column++] = b;
    }
  }
}

// Each row at TargetOffset, rowPitch bytes after the one before; the bytes between rows are
// the caller's and stay as they were.
void DecodePicture(uint8_t* target, uint32_t rows, uint16_t rowPitch) {
  uint8_t* line = LineBuffer.Host();
  for (uint32_t row = 0; row < rows; ++row) {
    DecodeLine(line);
    Charge(CpuOp::kMoveDword, (LineLength + 3) / 4);  // REP MOVSD of the line
    std::memcpy(target + TargetOffset, line, LineLength);
    TargetOffset = static_cast<uint16_t>(TargetOffset + rowPitch);
  }
}

void LoadPalette() {
  BlockRead(ImageFile, LineBuffer.Pointer(), kPaletteBytes);
  uint8_t* components = LineBuffer.Host();
  Charge(CpuOp::kShift, kPaletteBytes);
  Charge(CpuOp::kLoopStep, kPaletteBytes);
  for (uint16_t i = 0; i < kPaletteBytes; ++i) components[i] >>= 2;  // 8 bits to the DAC's 6
  SetPalette(LineBuffer.Pointer(), 0, 256);
}

}  // namespace

void LoadPcx(FarPtr target, uint16_t targetWidth, uint16_t targetHeight, const Text& name) {
  Text fileName = Cut(name);
  const uint8_t code = OpenWithDefaultExtension(ImageFile, 0, fileName, Cp437("pcx"));
  CheckFileResult(code, Cp437("chargement d'une image PCX"), fileName);
  BlockRead(ImageFile, PcxHeader.Pointer(), kHeaderBytes);

  const uint8_t bits = static_cast<uint8_t>(HeaderByte(kBitsPerPixel) * HeaderByte(kNPlanes));
  PokeByte(PcxHeader.Pointer().Plus(kBitsPerPixel), bits);
  const char* refusal = HeaderRefusal();
  if (refusal == nullptr && !FitsItsAreas(targetWidth, targetHeight)) refusal = kSizeRefusal;
  if (refusal != nullptr) {
    ReportFatal(Cp437("l'affichage de l'image PCX '") + fileName + "'", Cp437(refusal));
  }

  const uint16_t xmax = HeaderWord(kXmax);
  const uint32_t rows = uint32_t{HeaderWord(kYmax)} + 1;
  LineLength = static_cast<uint16_t>(xmax + 1);
  EncodedLineLength = static_cast<uint16_t>(LineLength + (LineLength & 1));
  PokeWord(PcxHeader.Pointer().Plus(kXmax), EncodedLineLength);
  TargetOffset = 0;

  ReaderOpen(FileSize(ImageFile) - kPaletteBytes);
  const uint32_t spanBytes = (rows - 1) * uint32_t{targetWidth} + LineLength;
  DecodePicture(MemoryAt(target, spanBytes), rows, targetWidth);
  LoadPalette();
  CloseFile(ImageFile);
  ReaderClose();
}
