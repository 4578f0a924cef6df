// The processor's clock cycles, as the program's own operations spend them. Each operation of
// the program charges its named cost (cpu_costs.h) where it is written; the emulated PC's clock
// turns the cycles charged into time (clock.h) at the rate of the processor model chosen when
// the machine starts (cpu_model.h). On the host model the charges are not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_costs.h"

// The cycles charged since the clock last took them, for both period models at once: the
// i386DX-33's in the low 32 bits, the i486DX2-66's in the high 32 bits (cpu_costs.h). With
// costs known when the program is compiled, the charges of a stretch of code fold into one
// addition of a constant, cheap enough for the renderers' inner loops; the model chosen at
// start only decides which half the clock reads. The clock takes the count at every platform
// call, long before a half could overflow (2^32 cycles is over a minute of computing).
extern uint64_t g_chargedCycles;

#ifndef ROTDEMO_NO_CYCLE_METER
inline void Charge(CpuOp op) { g_chargedCycles += kPackedCosts[static_cast<std::size_t>(op)]; }

inline void Charge(CpuOp op, uint32_t times) {
  g_chargedCycles += kPackedCosts[static_cast<std::size_t>(op)] * times;
}
#else  // a build that measures the meter's own cost
inline void Charge(CpuOp, uint32_t = 1) {}
#endif
