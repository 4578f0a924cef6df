// Where each phase's cycles go: the whole program on a period PC, its screen read at every
// retrace as a front end reads it, each phase's cycles split by operation.
#include "host/core/phase_costs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "host/core/phase_readout.h"
#include "host/core/screen_tracker.h"
#include "platform/pc/clock.h"
#include "platform/pc/cpu_model.h"
#include "tests/support/test_machine.h"

namespace {

// Runs the whole program on a chosen CPU model and checks how each phase's cycles are divided
// among the kinds of work. RunPhases passes the screen at each retrace through a tracker, a
// readout and a cost log, then returns the log's phases. Two tests examine such runs, on the
// default model and on the host; the others check the mapping of operations to parts and the
// printed table, the latter from phases filled in by hand. Part throws if a phase has no split, as
// on the host, so check the split's size first.
uint64_t Part(const PhaseCost& phase, CostPart part) {
  return phase.cyclesByPart.at(static_cast<std::size_t>(part));
}

// A run with keys at the given retraces, read as the window and the page read it.
std::vector<PhaseCost> RunPhases(CpuModel model, std::initializer_list<uint64_t> keys) {
  MachineConfig config;
  config.cpu = model;
  config.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  TestMachine pc(config);
  PhaseReadout readout(ModelReadoutName(model), kPhaseCaptions);
  PhaseCostLog log(model);
  ScreenTracker screen;
  // The order is fixed: the readout reads what the tracker has just looked at, and the log pairs
  // the readout's new reading with the clock at the same retrace. The captured locals must outlive
  // Run.
  pc.onRetrace = [&](uint64_t) {
    screen.Look(pc.machine());
    readout.Observe(screen);
    log.Observe(readout.Reading(), pc.machine().clock());
  };
  for (uint64_t key : keys) pc.TypeAtRetrace(key, ' ', 0x39);
  EXPECT_EQ(pc.Run(RotdemoProgram), 0);
  return log.Phases();
}

// Rounds to two decimals, so 5.006 becomes 501 / 100. That division gives the same double as the
// literal 5.01, which is why the rates can be compared with EXPECT_EQ.
double Rounded(double value) { return std::round(value * 100) / 100; }

TEST(PhaseCosts, OnTheDefaultModelEachPhaseKeepsItsRateAndSaysWhereItsCyclesWent) {
  const std::vector<PhaseCost> phases = RunPhases(kDefaultCpuModel, {1400, 2100, 2800});
  ASSERT_EQ(phases.size(), 3u);
  // With about 70.086 retraces a second, a frame of 14 retraces gives 5.01 frames a second and one
  // of 10 gives 7.01.
  const double rates[] = {1.30, 5.01, 7.01};
  const uint64_t clockHz = CpuModelInfoOf(kDefaultCpuModel).clockHz;
  for (std::size_t i = 0; i < 3; ++i) {
    const PhaseCost& phase = phases[i];
    EXPECT_EQ(phase.caption, kPhaseCaptions[i]);
    EXPECT_EQ(Rounded(phase.framesPerSecond), rates[i]) << phase.caption;
    ASSERT_EQ(phase.cyclesByPart.size(), kCostPartCount);
    // The starting value sets the type of the sum: a plain 0 would add up the cycles in an int.
    EXPECT_EQ(std::accumulate(phase.cyclesByPart.begin(), phase.cyclesByPart.end(), uint64_t{0}),
              phase.cycles)
        << phase.caption;
    // The cycles are the span's at the clock's rate: the frames' work and the waits between.
    const double span = static_cast<double>(phase.lastRetrace - phase.firstRetrace) *
                        static_cast<double>(kFramePeriodNs) * static_cast<double>(clockHz) / 1e9;
    EXPECT_NEAR(static_cast<double>(phase.cycles), span, span * 1e-4) << phase.caption;
    EXPECT_GT(Part(phase, CostPart::kCopyToVga), 0u);
    EXPECT_GT(Part(phase, CostPart::kLoopSteps), 0u);
  }
  const auto trig = [](const PhaseCost& phase) {
    return Part(phase, CostPart::kSine) + Part(phase, CostPart::kCosine);
  };
  // Doubling the sine and cosine cycles tests for more than half of the phase without a division.
  // The later phases must spend none there.
  EXPECT_GT(2 * trig(phases[0]), phases[0].cycles);
  EXPECT_EQ(trig(phases[1]), 0u);
  EXPECT_EQ(trig(phases[2]), 0u);
  EXPECT_GT(Part(phases[1], CostPart::kTableReads), 0u);
  EXPECT_EQ(Part(phases[0], CostPart::kTableReads), 0u);
  // Phase 2's frame takes 14 retraces, of which its work leaves some to wait.
  EXPECT_GT(Part(phases[1], CostPart::kWaits), 0u);
}

TEST(PhaseCosts, OnTheHostNothingIsPriced) {
  const std::vector<PhaseCost> phases = RunPhases(CpuModel::kHost, {30, 60, 90});
  ASSERT_EQ(phases.size(), 3u);
  for (const PhaseCost& phase : phases) {
    // The host has no cycle prices, so the total is zero and the split is empty, yet frames are
    // still counted.
    EXPECT_EQ(phase.cycles, 0u);
    EXPECT_TRUE(phase.cyclesByPart.empty());
    EXPECT_GT(phase.frames, 0u);
  }
}

TEST(PhaseCosts, EveryOperationCountsInAPartOfItsOwnAndEveryPartHasADistinctName) {
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    const CostPart part = PartOf(static_cast<CpuOp>(op));
    // Waits are the part no operation may count in. The comparison relies on kWaits coming after
    // the operations' parts in the enumeration.
    EXPECT_LT(part, CostPart::kWaits) << op;
  }
  std::set<std::string_view> names;
  for (std::size_t part = 0; part < kCostPartCount; ++part) {
    names.insert(CostPartName(static_cast<CostPart>(part)));
  }
  // The set drops repeated names, so its size reaches the number of parts only if all names
  // differ.
  EXPECT_EQ(names.size(), kCostPartCount);
}

TEST(PhaseCosts, TheTableGivesARateCyclesAFrameAndTheLargestPartsOfEachPhase) {
  PhaseCost phase;
  phase.caption = "AVEC table";
  phase.frames = 2;
  phase.framesPerSecond = 5.006;
  phase.cyclesByPart.assign(kCostPartCount, 0);
  phase.cyclesByPart[static_cast<std::size_t>(CostPart::kMultiply)] = 3'000'000;
  phase.cyclesByPart[static_cast<std::size_t>(CostPart::kWaits)] = 1'000'000;
  phase.cyclesByPart[static_cast<std::size_t>(CostPart::kStores)] = 5'000;  // under 1%
  // The total is the sum of the three parts. Over 2 frames it gives 2,002,500 cycles a frame; the
  // shares are 74.9% and 24.97%, printed as 75% and 25%, and the stores' 0.12% is left out.
  phase.cycles = 4'005'000;
  PhaseCost untimed;
  untimed.caption = "table + optimisation";  // its first frame alone: no rate
  EXPECT_EQ(PhaseCostTable({phase, untimed}, "i386DX-33 + i387DX"),
            "What each phase cost on the i386DX-33 + i387DX, a frame:\n"
            "  AVEC table: 5.01 frames/s, 2,002,500 cycles: FMUL 75%, waits 25%\n");
}

TEST(PhaseCosts, TheTableIsEmptyBeforeAnyFrameAndNamesTheHostWithItsOwnArticle) {
  PhaseCost untimed;
  untimed.caption = "sans table";
  EXPECT_EQ(PhaseCostTable({}, "i386DX-33 + i387DX"), "");
  EXPECT_EQ(PhaseCostTable({untimed}, "i386DX-33 + i387DX"), "");
  // Cycles and split stay empty, as on the host, so the line ends after the rate. The title puts
  // "the" before a processor's name but does not double the one in "the host processor".
  PhaseCost timed = untimed;
  timed.frames = 3;
  timed.framesPerSecond = 70.086;
  EXPECT_EQ(PhaseCostTable({timed}, "the host processor"),
            "What each phase cost on the host processor, a frame:\n"
            "  sans table: 70.09 frames/s\n");
}

}  // namespace
