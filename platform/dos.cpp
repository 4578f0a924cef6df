// The runtime's heap, standard output, program end and runtime stops.
#include "platform/dos.h"

#include <string>

#include "platform/cycle_meter.h"
#include "platform/pc/machine.h"
#include "platform/text.h"

namespace {

// False when the host could not write; with no host the output is discarded.
bool WriteStandardOutput(Machine& machine, std::string_view bytes) {
  MachineHost* host = machine.host();
  return host == nullptr || host->WriteStandardOutput(bytes);
}

void WriteOrStop(std::string_view bytes) {
  Charge(CpuOp::kDosCall);
  PlatformCall call;
  if (!WriteStandardOutput(call.machine(), bytes)) RunError(kRunErrorDiskWrite);
}

}  // namespace

uint32_t MemAvail() {
  Charge(CpuOp::kDosCall);
  PlatformCall call;
  return call.machine().heap().FreeTotal();
}

uint32_t MaxAvail() {
  Charge(CpuOp::kDosCall);
  PlatformCall call;
  return call.machine().heap().LargestFree();
}

FarPtr GetMem(uint16_t size) {
  Charge(CpuOp::kDosCall);
  PlatformCall call;
  FarPtr block;
  if (!call.machine().heap().Allocate(size, block)) RunError(kRunErrorHeapOverflow);
  return block;
}

void FreeMem(FarPtr block, uint16_t size) {
  Charge(CpuOp::kDosCall);
  PlatformCall call;
  if (!call.machine().heap().Release(block, size)) RunError(kRunErrorInvalidPointer);
}

void WriteText(std::string_view cp437) { WriteOrStop(cp437); }

void WriteInteger(int32_t value) { WriteOrStop(DecimalText(value)); }

void WriteLineEnd() { WriteOrStop("\r\n"); }

void Halt(uint8_t code) { throw ProgramExit{code}; }

void RunError(uint8_t code) {
  {
    PlatformCall call;
    // The program is ending: a failure of this last write changes nothing.
    WriteStandardOutput(call.machine(), "Runtime error " + DecimalText(code) + ".\r\n");
  }
  throw ProgramExit{code};
}
