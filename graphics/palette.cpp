#include "graphics/palette.h"

#include "platform/cycle_meter.h"
#include "platform/pc.h"

namespace {

constexpr uint8_t kAllPlanes = 0xFF;

}  // namespace

void SetPalette(FarPtr data, uint16_t first, uint16_t count) {
  PortOut(kDacPixelMask, kAllPlanes);
  PortOut(kDacWriteIndex, LowByte(first));
  // The byte count is a 16-bit quantity, as the string output's counter is.
  PortOutString(kDacData, data, static_cast<uint16_t>(count * 3u));
}

uint8_t BrightestColour() {
  PortOut(kDacPixelMask, kAllPlanes);
  uint8_t best = 0;
  uint8_t bestSum = 0;
  // 256 down to 1 as a register number: 0, 255, 254, ..., 1; a later register wins a tie.
  for (unsigned k = 256; k >= 1; --k) {
    const uint8_t reg = static_cast<uint8_t>(k & 0xFF);
    PortOut(kDacReadIndex, reg);
    const uint8_t red = PortIn(kDacData);
    const uint8_t green = PortIn(kDacData);
    const uint8_t blue = PortIn(kDacData);
    Charge(CpuOp::kAdd, 2);
    Charge(CpuOp::kCompareBranch);
    Charge(CpuOp::kLoopStep);
    const uint8_t sum = static_cast<uint8_t>(red + green + blue);
    if (sum >= bestSum) {
      best = reg;
      bestSum = sum;
    }
  }
  return best;
}
