// First-fit heap over [kHeapStart, kHeapStart + freeBytes). Free blocks are kept by start
// address so that a released block merges with the free neighbours that touch it.
#include "platform/pc/dos_heap.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

uint32_t CheckedFreeBytes(uint32_t freeBytes) {
  if (freeBytes > kMaxFreeMemory) {
    throw std::invalid_argument("free memory of " + std::to_string(freeBytes) +
                                " bytes exceeds the " + std::to_string(kMaxFreeMemory) +
                                " bytes below the screen");
  }
  return freeBytes;
}

}  // namespace

DosHeap::DosHeap(uint32_t freeBytes) {
  if (CheckedFreeBytes(freeBytes) > 0) free_[kHeapStart] = freeBytes;
}

uint32_t DosHeap::FreeTotal() const {
  uint32_t total = 0;
  for (const auto& [start, length] : free_) total += length;
  return total;
}

uint32_t DosHeap::LargestFree() const {
  uint32_t largest = 0;
  for (const auto& [start, length] : free_) largest = std::max(largest, length);
  return largest;
}

bool DosHeap::Allocate(uint16_t size, FarPtr& block) {
  if (size == 0) {
    block = FarPtr{};
    return true;
  }
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    auto [start, length] = *it;
    if (length < size) continue;
    uint32_t taken = std::min(RoundUpToParagraph(size), length);
    free_.erase(it);
    if (taken < length) free_[start + taken] = length - taken;
    allocated_[start] = taken;
    block = FarPtr{static_cast<uint16_t>(start >> 4), 0};
    return true;
  }
  return false;
}

bool DosHeap::Release(FarPtr block, uint16_t size) {
  if (size == 0) return true;  // GetMem(0) took nothing
  auto it = allocated_.find(block.Linear());
  if (it == allocated_.end()) return false;
  uint32_t taken = it->second;
  // The size must be one that GetMem would have given this block for.
  if (size > taken || RoundUpToParagraph(size) < taken) return false;
  uint32_t start = it->first;
  allocated_.erase(it);

  uint32_t length = taken;
  auto next = free_.find(start + length);
  if (next != free_.end()) {
    length += next->second;
    free_.erase(next);
  }
  auto after = free_.lower_bound(start);
  if (after != free_.begin()) {
    auto previous = std::prev(after);
    if (previous->first + previous->second == start) {
      previous->second += length;
      return true;
    }
  }
  free_[start] = length;
  return true;
}
