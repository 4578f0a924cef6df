// The whole program on the period processors: each phase presents a new frame every k
// retraces, k being what one frame's charges take at the processor's clock rate, and the
// first frame comes after the start-up's charges.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"

namespace {

struct PhaseWork {
  void (*render)();
  const char* caption;
};

const PhaseWork kPhaseWork[] = {{RotateNoTable, "sans table précalculée"},
                                {RotateWithTable, "AVEC table"},
                                {RotateOptimised, "table + optimisation"}};

MachineConfig DemoConfig(CpuModel model) {
  MachineConfig config;
  config.cpu = model;
  config.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  return config;
}

// The retraces that one frame of the phase takes: its work (clear, render, caption, present,
// the key test) charged on a machine of its own, at the processor's clock rate, rounded up to
// the next retrace.
uint64_t RetracesPerFrame(CpuModel model, const PhaseWork& phase) {
  TestMachine pc(DemoConfig(model));
  InitFont();
  InitGraphics();
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SetDrawTarget(ScreenBuffer);
  SourceImage = GetMem(kSourceImageBytes);
  BuildTrigTables();
  CurrentAngle = 10;
  const uint64_t before = pc.machine().clock().ChargedCycles();
  ClearBuffer(ScreenBuffer, 0);
  phase.render();
  DrawText(-1, 191, Cp437(phase.caption), 15);
  PresentTarget();
  KeyWaiting();
  const uint64_t cycles = pc.machine().clock().ChargedCycles() - before;
  const uint64_t clockHz = CpuModelInfoOf(model).clockHz;
  const uint64_t workNs = cycles * 1'000'000'000u / clockHz;
  return (workNs + kFramePeriodNs - 1) / kFramePeriodNs;
}

class PeriodPaceTest : public testing::TestWithParam<CpuModel> {};

TEST_P(PeriodPaceTest, EachPhasePresentsAFrameEveryRetracesItsChargesTake) {
  const CpuModel model = GetParam();
  std::vector<uint64_t> expected;
  for (const PhaseWork& phase : kPhaseWork) expected.push_back(RetracesPerFrame(model, phase));
  ASSERT_GT(expected[0], expected[1]);
  ASSERT_GT(expected[1], expected[2]);

  const uint64_t phaseEnds[] = {8 * expected[0], 12 * expected[0], 16 * expected[0]};
  TestMachine pc(DemoConfig(model));
  std::vector<uint64_t> changes;  // retraces at which the screen shows a new frame
  std::vector<uint8_t> shown;
  pc.onRetrace = [&](uint64_t retrace) {
    std::vector<uint8_t> screen = pc.GraphicsScreen();
    if (screen != shown) changes.push_back(retrace);
    shown = std::move(screen);
  };
  for (uint64_t end : phaseEnds) pc.TypeAtRetrace(end, ' ', 0x39);
  ASSERT_EQ(pc.Run(RotdemoProgram), 0);

  uint64_t start = 0;
  for (int phase = 0; phase < 3; ++phase) {
    std::vector<uint64_t> intervals;
    for (std::size_t i = 1; i < changes.size(); ++i) {
      // frames wholly inside the phase: neither the first (after the key) nor the last
      if (changes[i - 1] > start + expected[phase] && changes[i] <= phaseEnds[phase]) {
        intervals.push_back(changes[i] - changes[i - 1]);
      }
    }
    ASSERT_GE(intervals.size(), 3u) << "phase " << phase + 1;
    for (uint64_t interval : intervals) {
      EXPECT_EQ(interval, expected[phase]) << "phase " << phase + 1;
    }
    start = phaseEnds[phase];
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PeriodPaceTest,
                         testing::Values(CpuModel::k386Dx33, CpuModel::k486Dx2_66),
                         [](const testing::TestParamInfo<CpuModel>& test) {
                           return std::string(CpuModelInfoOf(test.param).name == "386dx-33"
                                                  ? "I386Dx33"
                                                  : "I486Dx2_66");
                         });

}  // namespace
