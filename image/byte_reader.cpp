#include "image/byte_reader.h"

#include <algorithm>

#include "console/reports.h"
#include "platform/cycle_meter.h"
#include "platform/dos.h"
#include "platform/pc.h"

DosFile ImageFile{};

namespace {

constexpr uint32_t kLeastFreeMemory = 256;
constexpr uint32_t kLargestBuffer = 65535;

FarPtr ReaderBuffer{};
uint32_t BufferSize = 0;
int32_t EndPosition = 0;
uint16_t ReadPosition = 0;
uint16_t FillCount = 0;
bool AtEnd = true;  // a reader that is not open hands out zeros
bool IsOpen = false;
uint8_t* BufferBytes = nullptr;  // the ReaderBuffer in the machine's memory, fetched once

// Reads the next chunk, up to the end position, from wherever the file position stands.
void Fill() {
  const int64_t left = int64_t{EndPosition} - FilePos(ImageFile);
  const int64_t count = std::min<int64_t>(BufferSize, left);
  if (count <= 0) {
    AtEnd = true;
    FillCount = 0;
    return;
  }
  BlockRead(ImageFile, ReaderBuffer, static_cast<uint16_t>(count));
  FillCount = static_cast<uint16_t>(count);
  ReadPosition = 0;
}

}  // namespace

void ReaderOpen(int32_t endPosition) {
  const uint32_t free = MemAvail();
  if (free < kLeastFreeMemory) {
    ReportFatalDetail(Cp437("l'allouage du tampon de lecture dans le fichier"),
                      Cp437("Mémoire libre insuffisante"),
                      Cp437("manque:") + DecimalText(kLeastFreeMemory - free) + Cp437(" octets"));
  }
  const int32_t fileSize = FileSize(ImageFile);
  BufferSize =
      std::min<uint32_t>({free, static_cast<uint32_t>(std::max(fileSize, 0)), kLargestBuffer});
  ReaderBuffer = GetMem(static_cast<uint16_t>(BufferSize));
  BufferBytes = BufferSize == 0 ? nullptr : MemoryAt(ReaderBuffer, BufferSize);
  IsOpen = true;
  EndPosition = endPosition >= 0 ? endPosition : fileSize;
  AtEnd = false;
  Fill();
}

uint8_t ReaderNextByte() {
  Charge(CpuOp::kCompareBranch, 2);
  Charge(CpuOp::kMemoryRead);
  Charge(CpuOp::kAdd);
  if (AtEnd) return 0;
  const uint8_t b = BufferBytes[ReadPosition];
  ++ReadPosition;
  if (ReadPosition >= FillCount) Fill();  // eagerly, so the file position reaches the end
  return b;
}

void ReaderClose() {
  if (!IsOpen) return;
  if (BufferSize > 0) FreeMem(ReaderBuffer, static_cast<uint16_t>(BufferSize));
  IsOpen = false;
  AtEnd = true;
  BufferBytes = nullptr;
}
