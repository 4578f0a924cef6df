// The whole program on the period processors: each phase presents a new frame every k
// retraces, k being what one frame's charges take at the processor's clock rate, and the
// first frame comes after the start-up's charges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/pc/cpu_model.h"
#include "platform/text.h"
#include "tests/support/renderer_setup.h"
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
  StartRendererUnits();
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

// A model's name as a test's: 386dx33.
std::string TestNameOf(CpuModel model) {
  std::string name;
  for (char c : CpuModelInfoOf(model).name) {
    if (c != '-') name += c;
  }
  return name;
}

class PeriodPaceTest : public testing::TestWithParam<CpuModel> {};

TEST_P(PeriodPaceTest, EachPhasePresentsAFrameEveryRetracesItsChargesTake) {
  const CpuModel model = GetParam();
  std::vector<uint64_t> expected;
  for (const PhaseWork& phase : kPhaseWork) expected.push_back(RetracesPerFrame(model, phase));
  ASSERT_GT(expected[0], expected[1]);
  ASSERT_GE(expected[1], expected[2]);  // both 1 on the Pentium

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

// Every period model of the table.
std::vector<CpuModel> PeriodModels() {
  std::vector<CpuModel> models;
  for (const CpuModelInfo& info : CpuModels()) {
    if (info.pc) models.push_back(info.model);
  }
  return models;
}

INSTANTIATE_TEST_SUITE_P(Models, PeriodPaceTest, testing::ValuesIn(PeriodModels()),
                         [](const testing::TestParamInfo<CpuModel>& test) {
                           return TestNameOf(test.param);
                         });

// A whole run with keys at retraces 1,400, 2,100 and 2,800, seen from the screen: the retraces
// at which a new frame shows, and the cycles the whole run charged.
struct Timeline {
  uint64_t firstFrameRetrace = 0;
  uint64_t runCycles = 0;
  uint64_t retracesPerFrame[3]{};  // the steady interval of each phase, 0 if it varies
};

Timeline RunTimeline(CpuModel model) {
  const uint64_t phaseEnds[] = {1400, 2100, 2800};
  TestMachine pc(DemoConfig(model));
  std::vector<uint64_t> changes;
  std::vector<uint8_t> shown = pc.GraphicsScreen();
  Timeline timeline;
  pc.onRetrace = [&](uint64_t retrace) {
    std::vector<uint8_t> screen = pc.GraphicsScreen();
    if (screen == shown) return;
    changes.push_back(retrace);
    shown = std::move(screen);
  };
  for (uint64_t end : phaseEnds) pc.TypeAtRetrace(end, ' ', 0x39);
  EXPECT_EQ(pc.Run(RotdemoProgram), 0);
  timeline.runCycles = pc.machine().clock().ChargedCycles();
  if (changes.empty()) return timeline;
  timeline.firstFrameRetrace = changes.front();
  uint64_t start = 0;
  for (int phase = 0; phase < 3; ++phase) {
    std::vector<uint64_t> inPhase;
    for (uint64_t change : changes) {
      if (change > start && change <= phaseEnds[phase]) inPhase.push_back(change);
    }
    // The phase's full frames: neither the first change (the previous phase's last frame, or
    // the first frame after the start-up) nor the one after it.
    std::vector<uint64_t> intervals;
    for (std::size_t i = 2; i < inPhase.size(); ++i)
      intervals.push_back(inPhase[i] - inPhase[i - 1]);
    if (!intervals.empty() &&
        std::all_of(intervals.begin(), intervals.end(),
                    [&](uint64_t interval) { return interval == intervals.front(); })) {
      timeline.retracesPerFrame[phase] = intervals.front();
    }
    start = phaseEnds[phase];
  }
  return timeline;
}

struct PinnedTimeline {
  std::string_view model;  // its ROTDEMO_CPU name
  uint64_t firstFrameRetrace;
  uint64_t retracesPerFrame[3];
  uint64_t runCycles;
};

// Measured once, and explained from the charges (docs/cpu-model.md has the figures).
//
// The first frame shows after the start-up and the first frame's work. On the i386DX-33 the
// start-up charges the 720 evaluations of the tables (569,880 cycles), the mode set's clear of
// the screen at the ISA bus's pace (16,000 dwords at 26: 416,000 cycles, 12.6 ms), the
// picture's opening with the disk's access (20 ms: 660,000 cycles), its 4,658 bytes at 33
// cycles (1 MB/s), their decoding and the palette: about 4.3 retraces. Phase 1's frame charges
// 25.3 M cycles, 53.7 retraces (40,000 sines and cosines at 446 and 447 clocks, 40,000
// multiplications at 40, 20,000 roundings at 86, the clear and the 12.6 ms copy to the VGA); it
// is presented at the start of retrace 58 and seen at 59. On the i486DX2-66 the start-up's
// tables (316,440 cycles), clear (3.2 ms), disk (12 ms) and frame (14.9 M cycles) give 19; on
// the Pentium-90 (99,720; 2.1 ms; 10 ms; 4.3 M cycles, its sine and cosine at 82 clocks) 6.
// The retraces per frame are a frame's work over a retrace, rounded up: on the i386DX-33
// phase 2's 6.3 M cycles (a pixel's FILD, four table reads at 20 clocks, four multiplications
// at 40, FSUB, FADD and two roundings at 86, the multiplication by 320 at 15) take 14, phase
// 3's 4.5 M (two table reads, two multiplications and two roundings a pixel) 10; on the
// i486DX2-66 16, 3 and 2; on the Pentium-90 4, and phases 2 and 3 take less than a retrace: a
// new frame at every retrace.
//
// A lost or changed charge or cost figure changes the run's cycles (the same work in every run:
// 1,400, 700 and 700 retraces of the three phases), and the larger ones the retraces too.
const PinnedTimeline kPinnedTimelines[] = {
    {"386dx-33", 59, {54, 14, 10}, 1'294'555'426},
    {"486dx2-66", 19, {16, 3, 2}, 2'436'350'526},
    {"pentium-90", 6, {4, 1, 1}, 2'472'277'859},
};

void PrintTo(const PinnedTimeline& pinned, std::ostream* out) { *out << pinned.model; }

class PeriodTimelineTest : public testing::TestWithParam<PinnedTimeline> {};

TEST_P(PeriodTimelineTest, TheFirstFrameAndEachPhasesPaceComeAtTheirMeasuredRetraces) {
  const PinnedTimeline& pinned = GetParam();
  const Timeline timeline = RunTimeline(ModelOf(PeriodPcNamed(pinned.model)));
  EXPECT_EQ(timeline.firstFrameRetrace, pinned.firstFrameRetrace);
  EXPECT_EQ(timeline.runCycles, pinned.runCycles);
  for (int phase = 0; phase < 3; ++phase) {
    EXPECT_EQ(timeline.retracesPerFrame[phase], pinned.retracesPerFrame[phase])
        << "phase " << phase + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PeriodTimelineTest, testing::ValuesIn(kPinnedTimelines),
                         [](const testing::TestParamInfo<PinnedTimeline>& test) {
                           return TestNameOf(ModelOf(PeriodPcNamed(test.param.model)));
                         });

}  // namespace
