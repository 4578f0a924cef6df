// The cost of the three renderers, of clearing and presenting the screen buffer, and of one
// whole frame of the last phase, on an emulated PC of their own.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_pc.h"
#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "platform/pc/machine.h"
#include "platform/text.h"

namespace {

template <void (*Renderer)()>
void RenderOneFrame(benchmark::State& state) {
  BenchPc pc;
  for (auto _ : state) {
    Renderer();
    benchmark::ClobberMemory();
    StepAngle();
  }
  state.SetItemsProcessed(state.iterations() * kSourceImageBytes);  // source pixels
}

void BM_RotateNoTable(benchmark::State& state) { RenderOneFrame<RotateNoTable>(state); }
void BM_RotateWithTable(benchmark::State& state) { RenderOneFrame<RotateWithTable>(state); }
void BM_RotateOptimised(benchmark::State& state) { RenderOneFrame<RotateOptimised>(state); }

void BM_ClearBuffer(benchmark::State& state) {
  BenchPc pc;
  uint8_t colour = 0;
  for (auto _ : state) {
    ClearBuffer(ScreenBuffer, colour++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenBufferBytes);
}

void BM_PresentTarget(benchmark::State& state) {
  BenchPc pc;
  for (auto _ : state) {
    PresentTarget();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kScreenBufferBytes);
}

// The work of one frame of a phase, the program's own; the wait for the retrace is left out,
// as it is time spent waiting, not computing.
void OneFrame(benchmark::State& state, const Phase& phase) {
  BenchPc pc;
  const Text caption = Cp437(phase.captionUtf8);
  for (auto _ : state) {
    ShowFrame(phase.renderer, caption, RetraceWait::kLeaveOut);
    benchmark::ClobberMemory();
  }
}

void BM_Phase1FrameRotateNoTable(benchmark::State& state) { OneFrame(state, kDemoPhases[0]); }
void BM_Phase2FrameRotateWithTable(benchmark::State& state) { OneFrame(state, kDemoPhases[1]); }
void BM_Phase3FrameRotateOptimised(benchmark::State& state) { OneFrame(state, kDemoPhases[2]); }

// The first renderer's cost depends on the angle (at 0 its sines and cosines are 0 and 1, which
// the software arithmetic computes in half the time): a repetition is one whole turn.
BENCHMARK(BM_RotateNoTable)->Unit(benchmark::kMicrosecond)->Iterations(kTrigTableEntries);
BENCHMARK(BM_RotateWithTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotateOptimised)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Phase1FrameRotateNoTable)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kTrigTableEntries);
BENCHMARK(BM_Phase2FrameRotateWithTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Phase3FrameRotateOptimised)->Unit(benchmark::kMicrosecond);

}  // namespace
