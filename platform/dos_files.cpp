#include "platform/dos_files.h"

#include <algorithm>

#include "platform/cycle_meter.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"

namespace {

// The runtime's code for an operation on a file that is not open.
constexpr uint8_t kRunErrorFileNotOpen = 103;

RuntimeState& Runtime() { return CurrentMachine().runtime(); }
DosFileSystem& Files() { return CurrentMachine().files(); }

// Ends an operation: a failure stops the program while the I/O check is on, and is kept as the
// pending I/O result while it is off.
void Finish(uint8_t code) {
  if (code == 0) return;
  if (Runtime().ioChecks) RunError(code);
  Runtime().ioResult = code;
}

bool IsOpen(const DosFile& file) { return file.handle >= 0; }

// The cost of a call of DOS, charged before its platform call begins.
struct DosCallCost {
  DosCallCost() { Charge(CpuOp::kDosCall); }
};

// One call of DOS through the runtime: its cost, then one platform call for its lifetime.
class DosCall {
 private:
  DosCallCost cost_;  // first: charged before the call begins
  PlatformCall call_;
};

// One call of DOS on a file: a DosCall that fails with the runtime's error for a file that is
// not open.
class FileCall {
 public:
  explicit FileCall(const DosFile& file) : open_(IsOpen(file)) {
    if (!open_) Finish(kRunErrorFileNotOpen);
  }
  bool FileOpen() const { return open_; }

 private:
  DosCall call_;
  bool open_;
};

}  // namespace

uint8_t GetFileMode() {
  PlatformCall call;
  return Runtime().fileMode;
}
void SetFileMode(uint8_t mode) {
  PlatformCall call;
  Runtime().fileMode = mode;
}

void SetIoChecks(bool on) {
  PlatformCall call;
  Runtime().ioChecks = on;
}
bool IoChecks() {
  PlatformCall call;
  return Runtime().ioChecks;
}

uint16_t IoResult() {
  PlatformCall call;
  const uint16_t result = Runtime().ioResult;
  Runtime().ioResult = 0;
  return result;
}

void OpenFile(DosFile& file, const Text& name, uint16_t recordSize) {
  const DosCall call;
  if (IsOpen(file)) {  // reopening an open file closes it first, quietly
    Files().Close(file.handle);
    file.handle = -1;
  }
  if (recordSize == 0) return Finish(kDosInvalidAccessCode);
  int16_t handle = -1;
  if (uint8_t error = Files().Open(name, GetFileMode(), handle); error != 0) return Finish(error);
  Charge(CpuOp::kDiskAccess);  // the directory and the file's first cluster
  file.handle = handle;
  file.recordSize = recordSize;
}

void BlockRead(DosFile& file, FarPtr buffer, uint16_t count) {
  const FileCall call(file);
  if (!call.FileOpen()) return;
  const uint32_t bytes = uint32_t{count} * file.recordSize;
  if (bytes == 0) return;
  uint8_t error = 0;
  const uint32_t got = Files().Read(file.handle, MemoryAt(buffer, bytes), bytes, error);
  Charge(CpuOp::kDiskByte, got);
  if (error != 0) return Finish(error);
  if (got < bytes) Finish(kRunErrorReadPastEnd);
}

int32_t FileSize(DosFile& file) {
  const FileCall call(file);
  if (!call.FileOpen()) return 0;
  uint32_t size = 0;
  if (uint8_t error = Files().Size(file.handle, size); error != 0) Finish(error);
  return static_cast<int32_t>(size / file.recordSize);
}

int32_t FilePos(DosFile& file) {
  const FileCall call(file);
  if (!call.FileOpen()) return 0;
  uint32_t position = 0;
  if (uint8_t error = Files().Position(file.handle, position); error != 0) Finish(error);
  return static_cast<int32_t>(position / file.recordSize);
}

void CloseFile(DosFile& file) {
  const FileCall call(file);
  if (!call.FileOpen()) return;
  const uint8_t error = Files().Close(file.handle);
  file.handle = -1;
  Finish(error);
}
