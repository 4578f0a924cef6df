// The unit-facing PC calls, each one platform call on the current machine.
#include "platform/pc.h"

#include "platform/cycle_meter.h"
#include "platform/pc/machine.h"

// The charge precedes the platform call, so a metered clock read while the interrupt is served
// already counts it.
void Intr(uint8_t vector, Registers& regs) {
  Charge(CpuOp::kInterrupt);
  PlatformCall call;
  call.machine().Interrupt(vector, regs);
}

uint8_t PortIn(uint16_t port) {
  Charge(CpuOp::kPortIn);
  PlatformCall call;
  return call.machine().In(port);
}

void PortOut(uint16_t port, uint8_t value) {
  Charge(CpuOp::kPortOut);
  PlatformCall call;
  call.machine().Out(port, value);
}

// Costs one port charge, although the machine sees two byte writes. Low before high matters for an
// index and data register pair: 0F02h to 3C4h selects register 02h, then 3C5h receives 0Fh.
void PortOutWord(uint16_t port, uint16_t value) {
  Charge(CpuOp::kPortOut);
  PlatformCall call;
  call.machine().Out(port, LowByte(value));
  call.machine().Out(static_cast<uint16_t>(port + 1), HighByte(value));
}

void PortOutString(uint16_t port, FarPtr data, uint16_t count) {
  Charge(CpuOp::kPortOut);
  // A string costs one fixed charge plus one per byte, so a count of 0 still pays the fixed part.
  Charge(CpuOp::kPortOutStringByte, count);
  PlatformCall call;
  Machine& machine = call.machine();
  for (uint32_t i = 0; i < count; ++i) {
    // SI steps within its segment, as REP OUTSB does.
    uint8_t byte = machine.memory().Byte(data.Plus(static_cast<uint16_t>(i)).Linear());
    machine.Out(port, byte);
  }
}

// Charges nothing itself: reads and writes through the returned pointer add no metered time unless
// the caller charges for them.
uint8_t* MemoryAt(FarPtr start, uint32_t length) {
  PlatformCall call;
  return call.machine().memory().At(start, length);
}

uint8_t PeekByte(FarPtr address) {
  Charge(CpuOp::kMemoryRead);
  PlatformCall call;
  return call.machine().memory().Byte(address.Linear());
}

uint16_t PeekWord(FarPtr address) {
  Charge(CpuOp::kMemoryRead);
  PlatformCall call;
  const Memory& memory = call.machine().memory();
  // The high byte is at offset + 1 in the same segment (wrapping at 64 KiB).
  return MakeWord(memory.Byte(address.Plus(1).Linear()), memory.Byte(address.Linear()));
}

void PokeByte(FarPtr address, uint8_t value) {
  Charge(CpuOp::kMemoryWrite);
  PlatformCall call;
  call.machine().memory().SetByte(address.Linear(), value);
}

void PokeWord(FarPtr address, uint16_t value) {
  Charge(CpuOp::kMemoryWrite);
  PlatformCall call;
  Memory& memory = call.machine().memory();
  // With address at offset FFFFh, the low byte lands there and the high byte at offset 0 of the
  // same segment.
  memory.SetByte(address.Linear(), LowByte(value));
  memory.SetByte(address.Plus(1).Linear(), HighByte(value));
}
