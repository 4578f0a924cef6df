// The figures the sources disagree on, and the rates each gives: every phase's frame counted
// operation by operation at every angle, priced with the contested operation at each figure its
// sources allow, its retraces a frame those cycles at the PC's clock rounded up to the next
// retrace (as the pace test finds them in whole runs). docs/cpu-model.md and the README state
// the rates; a changed count, cost or statement fails here, with the rows as they should read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "platform/cpu_costs.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "platform/pc/clock.h"
#include "platform/pc/cpu_model.h"
#include "platform/text.h"
#include "tests/support/renderer_setup.h"
#include "tests/support/test_machine.h"

namespace {

void (*const kRenderers[])() = {RotateNoTable, RotateWithTable, RotateOptimised};

// The operations of one frame of each phase at each angle: the clear, the render, the caption,
// the copy to the VGA and the key test.
std::vector<std::vector<OpCounts>> FrameCounts(PeriodPc pc) {
  MachineConfig config;
  config.cpu = ModelOf(pc);
  TestMachine machine(config);
  StartRendererUnits();
  std::vector<std::vector<OpCounts>> phases(3);
  for (std::size_t phase = 0; phase < 3; ++phase) {
    const Text caption = Cp437(kPhaseCaptions[phase]);
    for (uint16_t angle = 0; angle < 360; ++angle) {
      CurrentAngle = angle;
      const OpCounts before = machine.machine().clock().ChargedOps();
      ClearBuffer(ScreenBuffer, 0);
      kRenderers[phase]();
      DrawText(-1, 191, caption, 15);
      PresentTarget();
      KeyWaiting();
      OpCounts frame = machine.machine().clock().ChargedOps();
      for (std::size_t op = 0; op < kCpuOpCount; ++op) frame[op] -= before[op];
      phases[phase].push_back(frame);
    }
  }
  return phases;
}

// Cycles of the counts on pc, the contested operations at the given figure.
uint64_t PricedCycles(const OpCounts& counts, PeriodPc pc, const ContestedCost& contested,
                      uint32_t figure) {
  uint64_t cycles = 0;
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    const auto cpuOp = static_cast<CpuOp>(op);
    const bool varied =
        std::find(contested.ops.begin(), contested.ops.end(), cpuOp) != contested.ops.end();
    cycles += counts[op] * (varied ? figure : CostOf(cpuOp, pc));
  }
  return cycles;
}

// "1.30": the phase's frames a second, from the most retraces any angle's frame takes.
std::string RateText(const std::vector<OpCounts>& frames, PeriodPc pc,
                     const ContestedCost& contested, uint32_t figure) {
  uint64_t retraces = 0;
  for (const OpCounts& frame : frames) {
    const uint64_t workNs =
        PricedCycles(frame, pc, contested, figure) * 1'000'000'000u / BusOf(pc).clockHz;
    retraces = std::max(retraces, (workNs + kFramePeriodNs - 1) / kFramePeriodNs);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", kRefreshHz / static_cast<double>(retraces));
  return text;
}

// The rows of the table in docs/cpu-model.md and the README:
// | FMUL on the i386DX-33 + i387DX | 40 (used) | 1.30 | 5.01 | 7.01 |
std::vector<std::string> ExpectedRows() {
  std::vector<std::string> rows;
  for (const ContestedCost& contested : kContestedCosts) {
    const PeriodPc pc = PeriodPcNamed(contested.pc);
    const auto frames = FrameCounts(pc);
    for (const SourcedFigure& figure : contested.figures) {
      const bool used = figure.cycles == CostOf(contested.ops[0], pc);
      std::string row = "| ";
      row.append(contested.instruction).append(" on the ").append(RowOf(pc).chips);
      row.append(" | ").append(std::to_string(figure.cycles)).append(used ? " (used) |" : " |");
      for (const auto& phase : frames) {
        row.append(" ").append(RateText(phase, pc, contested, figure.cycles)).append(" |");
      }
      rows.push_back(row);
    }
  }
  return rows;
}

std::string ReadText(const char* relative) {
  std::ifstream in(std::filesystem::path(ROTDEMO_SOURCE_DIR) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ContestedCostsTest, TheDocsStateTheRatesThatEachSourcedFigureGives) {
  const std::vector<std::string> rows = ExpectedRows();
  std::string all;
  for (const std::string& row : rows) all.append(row).append("\n");
  for (const char* doc : {"docs/cpu-model.md", "README.md"}) {
    const std::string text = ReadText(doc);
    for (const std::string& row : rows) {
      EXPECT_NE(text.find(std::string(row).append("\n")), std::string::npos)
          << doc << " lacks the row\n"
          << row << "\nof the table, which reads:\n"
          << all;
    }
  }
}

// The figures used give the rates the whole runs show (the pace test's), so the table's other
// rows are what the same runs would show with the other figures.
TEST(ContestedCostsTest, TheFiguresUsedGiveTheDefaultModelsRates) {
  const ContestedCost& fmul = kContestedCosts[0];
  const PeriodPc pc = PeriodPcNamed(fmul.pc);
  const auto frames = FrameCounts(pc);
  EXPECT_EQ(RateText(frames[0], pc, fmul, 40), "1.30");
  EXPECT_EQ(RateText(frames[1], pc, fmul, 40), "5.01");
  EXPECT_EQ(RateText(frames[2], pc, fmul, 40), "7.01");
}

}  // namespace
