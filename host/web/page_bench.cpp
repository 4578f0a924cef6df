// The cost of the three renderers and of one whole frame of each phase in the browser, built
// with the page's own options (Asyncify, exceptions), as bench/rotation_bench.cpp measures
// them natively; and the page's making of a canvas picture. Prints one line per figure: the
// median of five rounds.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_pc.h"
#include "demo/demo.h"
#include "demo/rotation.h"
#include "host/core/screen_picture.h"
#include "platform/pc.h"
#include "platform/text.h"

namespace {

constexpr int kRepetitions = 5;

// One figure: its work, the calls of it a round makes, and the time per call of each round.
struct Figure {
  const char* name;
  std::function<void()> work;
  int calls = 1;
  std::vector<double> times = {};  // microseconds
};

// A round of a figure starts at angle 0 and makes its calls, a whole number of turns.
double MicrosecondsPerCall(const Figure& figure) {
  CurrentAngle = 0;
  const double start = emscripten_get_now();
  for (int i = 0; i < figure.calls; ++i) figure.work();
  return (emscripten_get_now() - start) * 1000 / figure.calls;
}

// A renderer's cost depends on the angle (at 0 the first one's sines and cosines are 0 and 1,
// which the software arithmetic computes faster), so each round of a figure makes whole turns,
// every angle as often, at least a quarter of a second of them: one turn of the first
// renderer, many of the others. Each round goes through all the figures, each beginning with
// the next figure: the first measured of a round came out up to 5% slower than the same work
// later in it, so that place falls on every figure once. The median of the rounds.
void Measure(std::vector<Figure>& figures) {
  for (Figure& figure : figures) {
    int calls = 0;
    for (double start = emscripten_get_now(); emscripten_get_now() - start < 250; ++calls) {
      figure.work();
    }
    figure.calls = (calls / kTrigTableEntries + 1) * kTrigTableEntries;
  }
  const auto count = static_cast<int>(figures.size());
  for (int round = 0; round < kRepetitions; ++round) {
    for (int i = 0; i < count; ++i) {
      Figure& figure = figures[(round + i) % count];
      figure.times.push_back(MicrosecondsPerCall(figure));
    }
  }
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  BenchPc pc;
  // A second of all three first: the browser compiles the hot code again, optimised, meanwhile.
  for (double start = emscripten_get_now(); emscripten_get_now() - start < 1000;) {
    RotateNoTable(), RotateWithTable(), RotateOptimised(), StepAngle();
  }
  const Text captions[] = {Cp437(kDemoPhases[0].captionUtf8), Cp437(kDemoPhases[1].captionUtf8),
                           Cp437(kDemoPhases[2].captionUtf8)};
  const uint8_t* screen = MemoryAt(kGraphicsScreen, kGraphicsScreenBytes);
  std::vector<Figure> figures = {
      {"RotateNoTable", [] { RotateNoTable(), StepAngle(); }},
      {"RotateWithTable", [] { RotateWithTable(), StepAngle(); }},
      {"RotateOptimised", [] { RotateOptimised(), StepAngle(); }},
      {"Phase1FrameRotateNoTable",
       [&] { ShowFrame(kDemoPhases[0].renderer, captions[0], RetraceWait::kLeaveOut); }},
      {"Phase2FrameRotateWithTable",
       [&] { ShowFrame(kDemoPhases[1].renderer, captions[1], RetraceWait::kLeaveOut); }},
      {"Phase3FrameRotateOptimised",
       [&] { ShowFrame(kDemoPhases[2].renderer, captions[2], RetraceWait::kLeaveOut); }},
      {"GraphicsPicture",
       [&] {
         volatile uint32_t sink = GraphicsPicture(screen, pc.machine().vga().palette()).pixels[0];
         (void)sink;
       }},
  };
  Measure(figures);
  for (const Figure& figure : figures) {
    std::printf("%-30s %10.1f us\n", figure.name, Median(figure.times));
  }
  std::printf("done\n");
  return 0;
}
