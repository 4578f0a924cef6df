// The cost of the three renderers and of one whole frame of each phase in the browser, built
// with the page's own options (Asyncify, exceptions), as bench/rotation_bench.cpp measures
// them natively; and the page's making of a canvas picture. Prints one line per figure.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bench_pc.h"
#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "host/core/screen_picture.h"
#include "platform/pc.h"
#include "platform/text.h"

namespace {

constexpr int kRepetitions = 5;

// The median over kRepetitions of the time per call of work, in microseconds, each repetition
// long enough (about 0.25 s) for the browser's clock.
template <typename Work>
double MedianMicroseconds(Work work) {
  // A quarter of a second first, so that the browser's optimising compiler has taken over.
  int calls = 0;
  for (double start = emscripten_get_now(); emscripten_get_now() - start < 250; ++calls) work();
  calls = std::max(1, calls);
  std::vector<double> times;
  for (int r = 0; r < kRepetitions; ++r) {
    const double start = emscripten_get_now();
    for (int i = 0; i < calls; ++i) work();
    times.push_back((emscripten_get_now() - start) * 1000 / calls);
  }
  std::sort(times.begin(), times.end());
  return times[kRepetitions / 2];
}

template <void (*Renderer)()>
void OneFrame(const Text& caption) {
  ClearBuffer(ScreenBuffer, 0);
  Renderer();
  DrawText(-1, 191, caption, 15);
  StepAngle();
  PresentTarget();
}

void Report(const char* name, double microseconds) {
  std::printf("%-30s %10.1f us\n", name, microseconds);
}

}  // namespace

int main() {
  BenchPc pc;
  // A second of all three first: the browser compiles the hot code again, optimised, meanwhile.
  for (double start = emscripten_get_now(); emscripten_get_now() - start < 1000;) {
    RotateNoTable(), RotateWithTable(), RotateOptimised(), StepAngle();
  }
  Report("RotateNoTable", MedianMicroseconds([] { RotateNoTable(), StepAngle(); }));
  Report("RotateWithTable", MedianMicroseconds([] { RotateWithTable(), StepAngle(); }));
  Report("RotateOptimised", MedianMicroseconds([] { RotateOptimised(), StepAngle(); }));
  const Text captions[] = {Cp437("sans table précalculée"), Cp437("AVEC table"),
                           Cp437("table + optimisation")};
  Report("Phase1FrameRotateNoTable",
         MedianMicroseconds([&] { OneFrame<RotateNoTable>(captions[0]); }));
  Report("Phase2FrameRotateWithTable",
         MedianMicroseconds([&] { OneFrame<RotateWithTable>(captions[1]); }));
  Report("Phase3FrameRotateOptimised",
         MedianMicroseconds([&] { OneFrame<RotateOptimised>(captions[2]); }));
  const uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  Report("GraphicsPicture", MedianMicroseconds([&] {
           volatile uint32_t sink = GraphicsPicture(screen, pc.machine().vga().palette()).pixels[0];
           (void)sink;
         }));
  std::printf("done\n");
  return 0;
}
