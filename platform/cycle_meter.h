// The processor's clock cycles, as the program's own operations spend them. Each operation of
// the program charges its named cost (cpu_costs.h) where it is written; the emulated PC's clock
// turns the cycles charged into time (pc/clock.h) at the rate of the processor model chosen
// when the machine starts (pc/cpu_model.h). On the host model the charges are not read.
//
// What is kept is a count of each operation, priced when it is read (CyclesOf): so any model's
// cycles come from the same counts, and a run can say where its cycles went, operation by
// operation, the parts adding up to the whole. The operation a charge names is known when the
// program is compiled, so a charge is one addition to one count, and a stretch of straight code
// or a loop's body adds a constant to each count it touches, which the compiler sums over the
// loop. Each source file that charges keeps its own counts, in variables that no pointer can
// reach, so that the compiler keeps them in registers through a loop: a store through a byte
// pointer, such as a pixel's, may alias any other global and would force a global count back
// to memory at every pixel. The clock gathers the files' counts whenever it reads them; 64 bits
// hold centuries of any operation's count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/cpu_costs.h"

// Moves a file's counts into a total.
using ChargeTaker = void (*)(OpCounts& total);
// Adds a file's taker to those that ChargedOps calls; true, for a static initialiser.
bool RegisterChargeTaker(ChargeTaker take);
// Every operation charged since the program began, every file's gathered.
const OpCounts& ChargedOps();
// Sets the total back to an earlier one (a machine's scope ending inside another's).
void RestoreChargedOps(const OpCounts& earlier);

namespace {

// One scalar per operation (a variable template), never an array: an array's elements can be
// reached through its address, which the compiler then assumes a pixel's store may change.
template <std::size_t op>
uint64_t fileOpCounts = 0;

template <std::size_t... op>
void TakeFileChargesOf(OpCounts& total, std::index_sequence<op...>) {
  ((total[op] += fileOpCounts<op>, fileOpCounts<op> = 0), ...);
}

[[maybe_unused]] void TakeFileCharges(OpCounts& total) {
  TakeFileChargesOf(total, std::make_index_sequence<kCpuOpCount>());
}

[[maybe_unused]] const bool fileChargesRegistered = RegisterChargeTaker(&TakeFileCharges);

#ifndef ROTDEMO_NO_CYCLE_METER
// The count of the operation charged, chosen among all: with the operation a constant, as
// every charge's is, the choice is made when compiling and leaves one addition. Forced inline:
// left to the inliner, a charge stayed a call with a chain of comparisons, and the table
// renderers ran tens of times slower.
template <std::size_t... op>
[[gnu::always_inline]] inline void CountEach(CpuOp charged, uint32_t times,
                                             std::index_sequence<op...>) {
  ((static_cast<std::size_t>(charged) == op ? void(fileOpCounts<op> += times) : void()), ...);
}

[[maybe_unused, gnu::always_inline]] inline void Charge(CpuOp op, uint32_t times = 1) {
  CountEach(op, times, std::make_index_sequence<kCpuOpCount>());
}
#else  // a build that measures the meter's own cost
[[maybe_unused]] inline void Charge(CpuOp, uint32_t = 1) {}
#endif

}  // namespace
