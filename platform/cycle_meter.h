// The processor's clock cycles, as the program's own operations spend them. Each operation of
// the program charges its named cost (cpu_costs.h) where it is written; the emulated PC's clock
// turns the cycles charged into time (pc/clock.h) at the rate of the processor model chosen
// when the machine starts (pc/cpu_model.h). On the host model the charges are not read.
//
// One count per period PC, all charged at once: the costs are known when the program is
// compiled, so the charges of a stretch of straight code fold into one addition of a constant
// to each count. Each source file that charges keeps its own counts, in a variable that no
// pointer can reach, so that the compiler keeps them in registers through a loop: a store
// through a byte pointer, such as a pixel's, may alias any other global and would force a
// global count back to memory at every pixel. The clock gathers the files' counts whenever it
// reads them; 64 bits hold centuries of any model's cycles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/cpu_costs.h"

// Moves a file's counts into a total.
using ChargeTaker = void (*)(PeriodCycles& total);
// Adds a file's taker to those that ChargedCycles calls; true, for a static initialiser.
bool RegisterChargeTaker(ChargeTaker take);
// Every period PC's cycles charged since the program began, every file's gathered.
const PeriodCycles& ChargedCycles();
// Sets the total back to an earlier one (a machine's scope ending inside another's).
void RestoreChargedCycles(const PeriodCycles& earlier);

namespace {

// One scalar per period PC (a variable template), never an array: an array's elements can be
// reached through its address, which the compiler then assumes a pixel's store may change.
template <std::size_t pc>
uint64_t fileChargedCycles = 0;

template <std::size_t... pc>
void TakeFileChargesOf(PeriodCycles& total, std::index_sequence<pc...>) {
  ((total[pc] += fileChargedCycles<pc>, fileChargedCycles<pc> = 0), ...);
}

[[maybe_unused]] void TakeFileCharges(PeriodCycles& total) {
  TakeFileChargesOf(total, std::make_index_sequence<kPeriodPcCount>());
}

[[maybe_unused]] const bool fileChargesRegistered = RegisterChargeTaker(&TakeFileCharges);

#ifndef ROTDEMO_NO_CYCLE_METER
template <std::size_t... pc>
void ChargeEach(const PeriodCosts& costs, uint32_t times, std::index_sequence<pc...>) {
  ((fileChargedCycles<pc> += uint64_t{costs[pc]} * times), ...);
}

[[maybe_unused]] inline void Charge(CpuOp op, uint32_t times = 1) {
  ChargeEach(kOpCosts[static_cast<std::size_t>(op)].cycles, times,
             std::make_index_sequence<kPeriodPcCount>());
}
#else  // a build that measures the meter's own cost
[[maybe_unused]] inline void Charge(CpuOp, uint32_t = 1) {}
#endif

}  // namespace
