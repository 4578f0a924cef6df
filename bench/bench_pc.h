// The emulated PC the renderers' benchmarks run on, natively (rotation_bench.cpp) and in the
// browser (host/web/page_bench.cpp).
#pragma once

#include <cstdint>

#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "graphics/palette.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"

// A machine with the two buffers allocated, a picture of varied colours, the tables built and
// the font and caption colour found, as the program has them when its first frame begins.
class BenchPc {
 public:
  explicit BenchPc(const MachineConfig& config = {}) : machine_(config), scope_(machine_) {
    InitFont();
    InitGraphics();
    ScreenBuffer = GetMem(kScreenBufferBytes);
    SetDrawTarget(ScreenBuffer);
    SourceImage = GetMem(kSourceImageBytes);
    uint8_t* source = MemoryAt(SourceImage, kSourceImageBytes);
    for (uint32_t i = 0; i < kSourceImageBytes; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    BuildTrigTables();
    SetGraphicsMode();
    CaptionColour = BrightestColour();
    CurrentAngle = 0;
  }

  Machine& machine() { return machine_; }

 private:
  Machine machine_;
  MachineScope scope_;
};
