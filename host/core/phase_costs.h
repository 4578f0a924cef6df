// Where each phase's cycles went: for each phase the screen showed (known by its caption, as
// the readout knows it), its first and latest frame's retraces, its frames, its rate, and the
// cycles between those two frames split into parts by operation (the sines, the cosines, the
// multiplications, the loads and roundings, the table reads, the integer position work, the
// stores, the loop steps, the copy to the VGA...) and the time the program waited, the parts
// adding up to the whole. The counts come from the emulated PC's clock, priced at its model's
// costs; on the host model nothing is priced and a phase has no cycles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/phase_readout.h"
#include "platform/cpu_costs.h"
#include "platform/pc/clock.h"
#include "platform/pc/cpu_model.h"

// The parts a phase's cycles are split into, in the order they are listed.
enum class CostPart : uint8_t {
  kSine,
  kCosine,
  kMultiply,
  kOtherArithmetic,
  kLoadsAndRoundings,
  kTableReads,
  kPositionWork,
  kMemoryReads,
  kStores,
  kLoopSteps,
  kCopyToVga,
  kPlatformCalls,
  kDisk,
  kWaits,  // the time waited (for the retrace, for a key), in cycles of the clock
  kCount
};

constexpr std::size_t kCostPartCount = static_cast<std::size_t>(CostPart::kCount);

// The part an operation's cycles count in.
CostPart PartOf(CpuOp op);
// Its name in the dump and the table: "FSIN", "loads and roundings", "waits".
std::string_view CostPartName(CostPart part);

struct PhaseCost {
  std::string caption;  // UTF-8
  uint64_t firstRetrace = 0;
  uint64_t lastRetrace = 0;
  uint64_t frames = 0;  // the frames after the first: those the rate and the cycles cover
  double framesPerSecond = 0;
  uint64_t cycles = 0;  // between the first frame and the latest, the sum of the parts
  std::vector<uint64_t> cyclesByPart;  // by CostPart; empty on the host model
};

class PhaseCostLog {
 public:
  explicit PhaseCostLog(CpuModel model);

  // At every retrace, after the readout has taken its screen: the reading and the clock, whose
  // counts are noted at each phase's first frame and at its latest.
  void Observe(const PhaseReading& reading, const Clock& clock);

  // The phases seen so far, in order.
  std::vector<PhaseCost> Phases() const;

 private:
  struct Tally {
    OpCounts ops{};
    uint64_t idledNs = 0;
  };
  struct Seen {
    PhaseReading reading;
    Tally first;
    Tally latest;
  };
  PhaseCost CostOf(const Seen& seen) const;

  std::optional<PeriodPc> pc_;
  uint64_t clockHz_;
  std::vector<Seen> seen_;
};

// What each phase cost, for standard error at the end of a run: a heading naming the model, and
// a line for each phase with its rate, its cycles a frame and its largest parts; empty when no
// phase drew a frame.
std::string PhaseCostTable(const std::vector<PhaseCost>& phases, std::string_view model);
