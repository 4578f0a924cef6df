// The emulated PC the renderers' benchmarks run on, natively (rotation_bench.cpp) and in the
// browser (host/web/page_bench.cpp).
#pragma once

#include <cstdint>

#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"

// A machine with the two buffers allocated, a picture of varied colours and the tables built.
class BenchPc {
 public:
  explicit BenchPc(const MachineConfig& config = {}) : machine_(config), scope_(machine_) {
    InitGraphics();
    ScreenBuffer = GetMem(kScreenBufferBytes);
    SetDrawTarget(ScreenBuffer);
    SourceImage = GetMem(kSourceImageBytes);
    uint8_t* source = MemoryAt(SourceImage, kSourceImageBytes);
    for (uint32_t i = 0; i < kSourceImageBytes; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    BuildTrigTables();
    SetGraphicsMode();
    CurrentAngle = 0;
  }

  Machine& machine() { return machine_; }

 private:
  Machine machine_;
  MachineScope scope_;
};

inline void StepAngle() { CurrentAngle = CurrentAngle == 359 ? 0 : CurrentAngle + 1; }
