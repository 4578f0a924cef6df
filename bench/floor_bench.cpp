// Each renderer, and the clearing and the copy of the screen buffer, side by side with its
// floor (bench/floor_loops.h), interleaved in one process: every iteration times the one and
// then the other at the same angle, so that the host's load and clock weigh on both alike.
// The counters: each one's microseconds a call, and the ratio of the two (the time above the
// floor is the cost of the program's faithful form: its cycle meter and its back end).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/bench_pc.h"
#include "bench/floor_loops.h"
#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "platform/pc.h"

namespace {

// The thread's own processor time, so that a time slice another process took on a shared host
// counts for neither.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
  }
};

uint8_t* Screen() { return MemoryAt(ScreenBuffer, kScreenBufferBytes); }
const uint8_t* Source() { return MemoryAt(SourceImage, kSourceImageBytes); }

// Whether the floor draws what the renderer draws, at every angle.
bool FloorDrawsAsTheRenderer(void (*renderer)(), void (*floor)(uint8_t*, const uint8_t*, int)) {
  std::vector<uint8_t> drawn(kScreenBufferBytes);
  for (int angle = 0; angle < kTrigTableEntries; ++angle) {
    CurrentAngle = static_cast<uint16_t>(angle);
    std::memset(Screen(), 0, kScreenBufferBytes);
    renderer();
    std::memcpy(drawn.data(), Screen(), kScreenBufferBytes);
    std::memset(Screen(), 0, kScreenBufferBytes);
    floor(Screen(), Source(), angle);
    if (std::memcmp(drawn.data(), Screen(), kScreenBufferBytes) != 0) return false;
  }
  CurrentAngle = 0;
  return true;
}

void Against(benchmark::State& state, const std::function<void()>& work,
             const std::function<void()>& floor) {
  Clock::duration workTime{};
  Clock::duration floorTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    work();
    benchmark::ClobberMemory();
    const Clock::time_point middle = Clock::now();
    floor();
    benchmark::ClobberMemory();
    const Clock::time_point end = Clock::now();
    workTime += middle - start;
    floorTime += end - middle;
    StepAngle();
  }
  const auto micros = [&](Clock::duration time) {
    return std::chrono::duration<double, std::micro>(time).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["us"] = micros(workTime);
  state.counters["floor_us"] = micros(floorTime);
  state.counters["ratio"] = micros(workTime) / micros(floorTime);
}

template <void (*Renderer)(), void (*Floor)(uint8_t*, const uint8_t*, int)>
void RendererAgainstFloor(benchmark::State& state) {
  BenchPc pc;
  state.counters["same_screens"] = FloorDrawsAsTheRenderer(Renderer, Floor) ? 1 : 0;
  Against(state, Renderer, [] { Floor(Screen(), Source(), CurrentAngle); });
}

void BM_ClearBufferAgainstStoreLoop(benchmark::State& state) {
  BenchPc pc;
  uint8_t colour = 0;
  Against(
      state, [&] { ClearBuffer(ScreenBuffer, colour++); }, [&] { StoreLoop(Screen(), colour++); });
}

void BM_PresentTargetAgainstCopyLoop(benchmark::State& state) {
  BenchPc pc;
  uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  Against(state, PresentTarget, [&] { CopyLoop(screen, Screen()); });
}

#if ROTDEMO_BENCH_HAS_X87
// A repetition is one whole turn, every angle once (the renderers' costs depend on the angle).
BENCHMARK(RendererAgainstFloor<RotateNoTable, FsinLoop>)
    ->Name("BM_RotateNoTableAgainstFsinLoop")
    ->Iterations(kTrigTableEntries);
BENCHMARK(RendererAgainstFloor<RotateWithTable, X87TableLoop>)
    ->Name("BM_RotateWithTableAgainstX87TableLoop")
    ->Iterations(20 * kTrigTableEntries);
BENCHMARK(RendererAgainstFloor<RotateOptimised, X87OptimisedLoop>)
    ->Name("BM_RotateOptimisedAgainstX87OptimisedLoop")
    ->Iterations(20 * kTrigTableEntries);
#endif
BENCHMARK(BM_ClearBufferAgainstStoreLoop);
BENCHMARK(BM_PresentTargetAgainstCopyLoop);

}  // namespace
