// The takers of every file's counts, registered by their static initialisers: a plain array,
// constant-initialised, so that it is ready before any of them runs.
#include "platform/cycle_meter.h"

#include <stdexcept>

namespace {

constexpr std::size_t kMostFiles = 64;
ChargeTaker takers[kMostFiles]{};
std::size_t takerCount = 0;
OpCounts total{};

}  // namespace

bool RegisterChargeTaker(ChargeTaker take) {
  if (takerCount == kMostFiles) throw std::length_error("too many files charge cycles");
  takers[takerCount++] = take;
  return true;
}

const OpCounts& ChargedOps() {
  for (std::size_t i = 0; i < takerCount; ++i) takers[i](total);
  return total;
}

void RestoreChargedOps(const OpCounts& earlier) { total = earlier; }
