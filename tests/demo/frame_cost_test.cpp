// What one frame costs on the period processors: each renderer's charge, at angles where the
// number of drawn pixels is known, against the cost table's figures times the operations
// counted here from the work each renderer is meant to do.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "platform/cpu_costs.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/cpu_model.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint64_t kPixels = 100 * 100;
constexpr uint64_t kRows = 100;

using WorkCounts = std::map<CpuOp, uint64_t>;

// What the meter counted between two readings, operation by operation, the zeros left out.
WorkCounts CountedBetween(const OpCounts& before, const OpCounts& after) {
  WorkCounts counted;
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    if (after[op] != before[op]) counted[static_cast<CpuOp>(op)] = after[op] - before[op];
  }
  return counted;
}

uint64_t CyclesOf(const WorkCounts& counts, CpuModel model) {
  uint64_t cycles = 0;
  for (const auto& [op, count] : counts) cycles += count * CostOf(op, *CpuModelInfoOf(model).pc);
  return cycles;
}

// Per pixel, per row and per call, as each renderer's work is described.
WorkCounts NoTableCounts(uint64_t drawn) {
  return {{CpuOp::kFpuLoadInteger, kPixels + kRows + 2},  // x, y; the angle and 180
          {CpuOp::kFpuLoadExtended, 4 * kPixels},         // theta for each evaluation
          {CpuOp::kFpuLoadPi, 1},
          {CpuOp::kFpuSine, 2 * kPixels},
          {CpuOp::kFpuCosine, 2 * kPixels},
          {CpuOp::kFpuMultiply, 4 * kPixels + 1},
          {CpuOp::kFpuDivide, 1},
          {CpuOp::kFpuStoreExtended, 1},  // theta cut to 40 bits
          {CpuOp::kFpuSubtract, kPixels},
          {CpuOp::kFpuAdd, kPixels},
          {CpuOp::kFpuStoreInteger, 2 * kPixels},
          {CpuOp::kMultiply320, kPixels},
          {CpuOp::kMultiply100, kPixels},  // the source position, 100 y + x
          {CpuOp::kAdd, 3 * kPixels},      // P's two additions and the source position's
          {CpuOp::kCompareBranch, 2 * kPixels},
          {CpuOp::kMemoryRead, kPixels},
          {CpuOp::kMemoryWrite, drawn},
          {CpuOp::kLoopStep, kPixels + kRows}};
}

WorkCounts WithTableCounts(uint64_t drawn) {
  return {{CpuOp::kFpuLoadInteger, kPixels + kRows},
          {CpuOp::kFpuLoadSingle, 4 * kPixels},  // c or s for each of the 4 products
          {CpuOp::kFpuMultiply, 4 * kPixels},
          {CpuOp::kFpuSubtract, kPixels},
          {CpuOp::kFpuAdd, kPixels},
          {CpuOp::kFpuStoreInteger, 2 * kPixels},
          {CpuOp::kMultiply320, kPixels},
          {CpuOp::kAdd, 2 * kPixels + kRows},  // the row's start raised by 100
          {CpuOp::kCompareBranch, 2 * kPixels},
          {CpuOp::kMemoryRead, kPixels},
          {CpuOp::kMemoryWrite, drawn},
          {CpuOp::kLoopStep, kPixels + kRows}};
}

WorkCounts OptimisedCounts(uint64_t drawn) {
  const uint64_t products = 2 * kPixels + 2 * kRows;
  return {{CpuOp::kFpuLoadInteger, kPixels + kRows},
          {CpuOp::kFpuLoadSingle, products},  // c or s for each product
          {CpuOp::kFpuMultiply, products},
          {CpuOp::kFpuStoreInteger, products},
          {CpuOp::kShift, 2 * kPixels + 2 * kRows},  // x 320 by two shifts and an add
          // per pixel: the shifts' sum, P's two additions, the source position's step;
          // per row: the shifts' sum, R's subtraction and addition
          {CpuOp::kAdd, 4 * kPixels + 3 * kRows},
          {CpuOp::kCompareBranch, 2 * kPixels},
          {CpuOp::kMemoryRead, kPixels},
          {CpuOp::kMemoryWrite, drawn},
          {CpuOp::kLoopStep, kPixels + kRows}};
}

struct FrameCase {
  const char* renderer;
  void (*render)();
  uint16_t angle;
  uint64_t drawn;  // pixels inside the screen buffer
  WorkCounts (*counts)(uint64_t drawn);
};

// At the right angles every pixel is drawn; at 45 degrees the table renderer drops the 1,711
// pixels with x + y >= 141.
const FrameCase kFrameCases[] = {
    {"RotateNoTable", RotateNoTable, 0, kPixels, NoTableCounts},
    {"RotateNoTable", RotateNoTable, 90, kPixels, NoTableCounts},
    {"RotateNoTable", RotateNoTable, 270, kPixels, NoTableCounts},
    {"RotateWithTable", RotateWithTable, 0, kPixels, WithTableCounts},
    {"RotateWithTable", RotateWithTable, 180, kPixels, WithTableCounts},
    {"RotateWithTable", RotateWithTable, 45, kPixels - 1711, WithTableCounts},
    {"RotateOptimised", RotateOptimised, 0, kPixels, OptimisedCounts},
    {"RotateOptimised", RotateOptimised, 90, kPixels, OptimisedCounts},
    {"RotateOptimised", RotateOptimised, 180, kPixels, OptimisedCounts},
};

std::vector<CpuModel> PeriodModels() {
  std::vector<CpuModel> models;
  for (const CpuModelInfo& info : CpuModels()) {
    if (info.pc) models.push_back(info.model);
  }
  return models;
}

MachineConfig PeriodConfig(CpuModel model) {
  MachineConfig config;
  config.cpu = model;
  return config;
}

class RendererChargeTest : public testing::TestWithParam<std::tuple<FrameCase, CpuModel>> {};

std::string CaseName(const testing::TestParamInfo<std::tuple<FrameCase, CpuModel>>& info) {
  const auto& [frame, model] = info.param;
  std::string name = std::string(frame.renderer) + "At" + std::to_string(frame.angle) + "On";
  for (char c : CpuModelInfoOf(model).name)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

TEST_P(RendererChargeTest, OneFrameChargesTheTablesFiguresForTheRenderersWork) {
  const auto& [frame, model] = GetParam();
  TestMachine pc(PeriodConfig(model));
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SourceImage = GetMem(kSourceImageBytes);
  BuildTrigTables();
  CurrentAngle = frame.angle;
  Clock& clock = pc.machine().clock();
  const uint64_t before = clock.ChargedCycles();
  const OpCounts opsBefore = clock.ChargedOps();
  frame.render();
  EXPECT_EQ(clock.ChargedCycles() - before, CyclesOf(frame.counts(frame.drawn), model));
  EXPECT_EQ(CountedBetween(opsBefore, clock.ChargedOps()), frame.counts(frame.drawn));
}

INSTANTIATE_TEST_SUITE_P(RenderersAndModels, RendererChargeTest,
                         testing::Combine(testing::ValuesIn(kFrameCases),
                                          testing::ValuesIn(PeriodModels())),
                         CaseName);

constexpr PeriodPc k386 = PeriodPcNamed("386dx-33");

TEST(FrameCostTest, TablesCostTheirTwoEvaluationsPerDegree) {
  TestMachine pc(PeriodConfig(ModelOf(k386)));
  const uint64_t before = pc.machine().clock().ChargedCycles();
  const OpCounts opsBefore = pc.machine().clock().ChargedOps();
  BuildTrigTables();
  const uint64_t angle = 360;
  const WorkCounts counts{{CpuOp::kFpuLoadInteger, 4 * angle},  // the degrees and 180, twice
                          {CpuOp::kFpuLoadPi, 2 * angle},
                          {CpuOp::kFpuMultiply, 2 * angle},
                          {CpuOp::kFpuDivide, 2 * angle},
                          {CpuOp::kFpuSine, angle},
                          {CpuOp::kFpuCosine, angle},
                          {CpuOp::kFpuStoreSingle, 2 * angle},
                          {CpuOp::kLoopStep, angle}};
  EXPECT_EQ(pc.machine().clock().ChargedCycles() - before, CyclesOf(counts, ModelOf(k386)));
  EXPECT_EQ(CountedBetween(opsBefore, pc.machine().clock().ChargedOps()), counts);
}

// Clearing the buffer in main memory, copying it into the VGA's at the bus's pace.
TEST(FrameCostTest, ClearAndPresentChargeTheirSixteenThousandStoresEach) {
  TestMachine pc(PeriodConfig(ModelOf(k386)));
  ScreenBuffer = GetMem(kScreenBufferBytes);
  InitGraphics();
  SetDrawTarget(ScreenBuffer);
  Clock& clock = pc.machine().clock();
  const auto cost = [](CpuOp op) { return uint64_t{CostOf(op, k386)}; };
  uint64_t before = clock.ChargedCycles();
  ClearBuffer(ScreenBuffer, 7);
  EXPECT_EQ(clock.ChargedCycles() - before, 16000 * cost(CpuOp::kStoreDword));
  before = clock.ChargedCycles();
  PresentTarget();
  EXPECT_EQ(clock.ChargedCycles() - before,
            cost(CpuOp::kCompareBranch) + 16000 * cost(CpuOp::kVideoStoreDword));
  // 4 bytes at 5 MB/s on a 33 MHz i386DX: 26.4 cycles.
  EXPECT_EQ(cost(CpuOp::kVideoStoreDword), 26u);
}

TEST(FrameCostTest, OnTheHostNothingIsChargedAndTimeStandsStillWhileComputing) {
  TestMachine pc;  // the host model
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SourceImage = GetMem(kSourceImageBytes);
  BuildTrigTables();
  RotateNoTable();
  EXPECT_EQ(pc.machine().clock().ChargedCycles(), 0u);
  EXPECT_EQ(pc.machine().clock().NowNs(), 0u);
}

}  // namespace
