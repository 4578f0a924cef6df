// The takers of every file's count, registered by their static initialisers: a plain array,
// constant-initialised, so that it is ready before any of them runs.
#include "platform/cycle_meter.h"

#include <stdexcept>

namespace {

constexpr std::size_t kMostFiles = 64;
ChargeTaker takers[kMostFiles]{};
std::size_t takerCount = 0;
uint64_t putBack = 0;

}  // namespace

bool RegisterChargeTaker(ChargeTaker take) {
  if (takerCount == kMostFiles) throw std::length_error("too many files charge cycles");
  takers[takerCount++] = take;
  return true;
}

uint64_t TakeChargedCycles() {
  uint64_t cycles = putBack;
  putBack = 0;
  for (std::size_t i = 0; i < takerCount; ++i) cycles += takers[i]();
  return cycles;
}

uint64_t PeekChargedCycles() {
  const uint64_t cycles = TakeChargedCycles();
  putBack = cycles;
  return cycles;
}

void PutBackChargedCycles(uint64_t packed) { putBack += packed; }
