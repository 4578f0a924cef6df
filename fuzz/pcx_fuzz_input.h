// One input of the PCX loader's fuzz target, shared by the target and the test that replays its
// corpus: the picture file, then six bytes choosing the area it is loaded into, so that every
// bound of the loader can be reached: the target's width and height (little-endian words, 1 to
// 65535) and the free memory left beyond the target (a little-endian word, in bytes).
//
// The target is taken from a fresh heap, with a guard block after it. The emulated PC's memory is
// one host block, so AddressSanitizer alone would never see a write past the target or the line
// buffer: under it, the memory outside the areas the loader is given (its data areas, the target,
// the read buffer it takes next) is poisoned while it runs. Without it the guard is checked.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/data_area.h"
#include "platform/dos.h"
#include "platform/far_pointer.h"
#include "platform/pc.h"
#include "platform/pc/dos_heap.h"
#include "platform/pc/machine.h"

struct PcxFuzzInput {
  std::span<const uint8_t> file;
  uint16_t targetWidth = 0;
  uint16_t targetHeight = 0;
  uint16_t freeBeyondTarget = 0;

  uint32_t TargetBytes() const { return uint32_t{targetWidth} * targetHeight; }
};

constexpr std::size_t kPcxFuzzTrailerBytes = 6;
constexpr uint32_t kPcxFuzzGuardBytes = 64;
constexpr uint8_t kPcxFuzzGuardFill = 0xEE;
constexpr uint16_t kHeapBlockLimit = 65520;  // GetMem's largest paragraph-sized block
constexpr uint32_t kReadBufferLimit = 65535;

// The input's parts, or nothing when it is too short for its trailer, names a zero side, or
// names a target that the heap cannot hold with its guard.
inline std::optional<PcxFuzzInput> SplitPcxFuzzInput(std::span<const uint8_t> data) {
  if (data.size() < kPcxFuzzTrailerBytes) return std::nullopt;
  const uint8_t* trailer = data.data() + data.size() - kPcxFuzzTrailerBytes;
  const auto word = [trailer](int at) {
    return static_cast<uint16_t>(trailer[at] | trailer[at + 1] << 8);
  };
  PcxFuzzInput input{data.first(data.size() - kPcxFuzzTrailerBytes), word(0), word(2), word(4)};
  if (input.targetWidth == 0 || input.targetHeight == 0) return std::nullopt;
  if (RoundUpToParagraph(input.TargetBytes()) + kPcxFuzzGuardBytes > kMaxFreeMemory) {
    return std::nullopt;
  }
  return input;
}

// The heap's size for the input: its target, the guard and the free memory it asks for beyond.
inline uint32_t PcxFuzzFreeMemory(const PcxFuzzInput& input) {
  return std::min(kMaxFreeMemory, RoundUpToParagraph(input.TargetBytes()) + kPcxFuzzGuardBytes +
                                      input.freeBeyondTarget);
}

// The input's target and guard on the current machine (made with PcxFuzzFreeMemory), poisoned
// around while the object lives.
class PcxFuzzArea {
 public:
  explicit PcxFuzzArea(const PcxFuzzInput& input)
      : targetBytes_(input.TargetBytes()), memory_(CurrentMachine().memory().At(0, 1)) {
    target_ = GetMem(static_cast<uint16_t>(std::min<uint32_t>(targetBytes_, kHeapBlockLimit)));
    // A fresh first-fit heap places blocks end to end.
    for (uint32_t taken = kHeapBlockLimit; taken < targetBytes_; taken += kHeapBlockLimit) {
      GetMem(static_cast<uint16_t>(std::min<uint32_t>(targetBytes_ - taken, kHeapBlockLimit)));
    }
    const FarPtr guard = GetMem(kPcxFuzzGuardBytes);
    guardEnd_ = guard.Linear() + kPcxFuzzGuardBytes;
    std::fill_n(MemoryAt(guard, kPcxFuzzGuardBytes), kPcxFuzzGuardBytes, kPcxFuzzGuardFill);
    // The loader's read buffer is its next block: the file's size, bounded by what is free.
    const uint32_t readBuffer =
        std::min({MemAvail(), static_cast<uint32_t>(input.file.size()), kReadBufferLimit});
    Poison(DataAreasEnd(), kHeapStart);
    Poison(target_.Linear() + targetBytes_, guardEnd_);
    Poison(guardEnd_ + readBuffer, kHeapLimit);
  }
  ~PcxFuzzArea() { Unpoison(); }
  PcxFuzzArea(const PcxFuzzArea&) = delete;
  PcxFuzzArea& operator=(const PcxFuzzArea&) = delete;

  FarPtr target() const { return target_; }

  // Whether the guard after the target still holds its fill (ends the poisoning).
  bool GuardIntact() {
    Unpoison();
    const uint8_t* guard = memory_ + guardEnd_ - kPcxFuzzGuardBytes;
    return std::all_of(guard, guard + kPcxFuzzGuardBytes,
                       [](uint8_t b) { return b == kPcxFuzzGuardFill; });
  }

 private:
  void Poison(uint32_t from, uint32_t to) {
    if (from < to) ASAN_POISON_MEMORY_REGION(memory_ + from, to - from);
  }
  void Unpoison() { ASAN_UNPOISON_MEMORY_REGION(memory_, kAddressSpaceBytes); }

  uint32_t targetBytes_;
  uint8_t* memory_;
  FarPtr target_{};
  uint32_t guardEnd_ = 0;
};
