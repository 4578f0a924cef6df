// The processor's clock cycles, as the program's own operations spend them. Each operation of
// the program charges its named cost (cpu_costs.h) where it is written; the emulated PC's clock
// turns the cycles charged into time (pc/clock.h) at the rate of the processor model chosen
// when the machine starts (pc/cpu_model.h). On the host model the charges are not read.
//
// A count holds both period models' cycles at once: the i386DX-33's in the low 32 bits, the
// i486DX2-66's in the high 32 bits. With the costs known when the program is compiled, the
// charges of a stretch of code fold into one addition of a constant. Each source file that
// charges keeps its own count, in a variable that no pointer can reach, so that the compiler
// keeps it in a register through a loop: a store through a byte pointer, such as a pixel's,
// may alias any other global and would force the count back to memory at every pixel. The
// clock takes the counts of all files at every platform call, long before a half could
// overflow (2^32 cycles is over a minute of computing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_costs.h"

// Gives a file's count and sets it to 0.
using ChargeTaker = uint64_t (*)();
// Adds a file's taker to those that TakeChargedCycles calls; true, for a static initialiser.
bool RegisterChargeTaker(ChargeTaker take);
// The counts charged since the last take, packed, all set to 0.
uint64_t TakeChargedCycles();
// The same, without setting them to 0.
uint64_t PeekChargedCycles();
// Puts a packed count back, for the next take (the machine outside a nested one).
void PutBackChargedCycles(uint64_t packed);

namespace {

uint64_t fileChargedCycles = 0;

[[maybe_unused]] uint64_t TakeFileCharges() {
  const uint64_t cycles = fileChargedCycles;
  fileChargedCycles = 0;
  return cycles;
}

[[maybe_unused]] const bool fileChargesRegistered = RegisterChargeTaker(&TakeFileCharges);

#ifndef ROTDEMO_NO_CYCLE_METER
[[maybe_unused]] inline void Charge(CpuOp op) {
  fileChargedCycles += kPackedCosts[static_cast<std::size_t>(op)];
}

[[maybe_unused]] inline void Charge(CpuOp op, uint32_t times) {
  fileChargedCycles += kPackedCosts[static_cast<std::size_t>(op)] * times;
}
#else  // a build that measures the meter's own cost
[[maybe_unused]] inline void Charge(CpuOp, uint32_t = 1) {}
#endif

}  // namespace
