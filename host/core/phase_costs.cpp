/*
 * Turns the readout's phases and the emulated clock's running counts into cycles for each phase,
 * and those into a text table. Observe keeps two tallies of the clock for a phase, one at its
 * first frame and one at its latest. Phases later prices the difference between the two, so work
 * done before the first frame or after the latest is left out. PartOf sorts the operations into
 * parts, and the idle time becomes the waits. Observe pairs the reading with the clock as it
 * stands, so it has to follow the readout at the same retrace.
 */
#include "host/core/phase_costs.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;

// Indexed by CostPart, so the order must follow the enum; the assertion below checks the number of
// names, not their order.
constexpr std::string_view kPartNames[] = {
    "FSIN",
    "FCOS",
    "FMUL",
    "FADD/FSUB/FDIV",
    "loads and roundings",
    "table reads",
    "integer position work",
    "memory reads",
    "stores",
    "loop steps",
    "copy to the VGA",
    "BIOS, DOS and ports",
    "disk",
    "waits",
};
static_assert(std::size(kPartNames) == kCostPartCount, "every part has its name");

// Nanoseconds as cycles of a clock, rounded to the nearest; exact for any span.
uint64_t NsToCycles(uint64_t ns, uint64_t clockHz) {
  // Whole seconds and the remainder are converted apart, because ns * clockHz could overflow 64
  // bits on a long run. At 33,000,000 Hz, 1,500,000,000 ns gives 33,000,000 for the second and
  // 16,500,000 for the rest.
  return ns / kNsPerSecond * clockHz +
         (ns % kNsPerSecond * clockHz + kNsPerSecond / 2) / kNsPerSecond;
}

// 12,345,678
std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 1234567 gets one at i = 1 (six left) and at i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

// Without a default, so that the compiler names a new operation that has no part.
CostPart PartOf(CpuOp op) {
  switch (op) {
    case CpuOp::kFpuSine:
      return CostPart::kSine;
    case CpuOp::kFpuCosine:
      return CostPart::kCosine;
    case CpuOp::kFpuMultiply:
      return CostPart::kMultiply;
    case CpuOp::kFpuAdd:
    case CpuOp::kFpuSubtract:
    case CpuOp::kFpuDivide:
      return CostPart::kOtherArithmetic;
    case CpuOp::kFpuLoadInteger:
    case CpuOp::kFpuLoadExtended:
    case CpuOp::kFpuLoadPi:
    case CpuOp::kFpuStoreInteger:
    case CpuOp::kFpuStoreSingle:
    case CpuOp::kFpuStoreExtended:
      return CostPart::kLoadsAndRoundings;
    case CpuOp::kFpuLoadSingle:
      return CostPart::kTableReads;
    case CpuOp::kMultiply320:
    case CpuOp::kMultiply100:
    case CpuOp::kShift:
    case CpuOp::kAdd:
    case CpuOp::kCompareBranch:
      return CostPart::kPositionWork;
    case CpuOp::kMemoryRead:
      return CostPart::kMemoryReads;
    case CpuOp::kMemoryWrite:
    case CpuOp::kStoreDword:
    case CpuOp::kMoveDword:
      return CostPart::kStores;
    case CpuOp::kLoopStep:
      return CostPart::kLoopSteps;
    case CpuOp::kVideoStoreDword:
      return CostPart::kCopyToVga;
    case CpuOp::kInterrupt:
    case CpuOp::kPortIn:
    case CpuOp::kPortOut:
    case CpuOp::kPortOutStringByte:
    case CpuOp::kDosCall:
      return CostPart::kPlatformCalls;
    case CpuOp::kDiskAccess:
    case CpuOp::kDiskByte:
      return CostPart::kDisk;
    case CpuOp::kCount:
      break;
  }
  // One past the last part, so this result must not index the names or a phase's cycles. No
  // operation maps to kWaits either: CostOf fills that part from the idle time.
  return CostPart::kCount;
}

std::string_view CostPartName(CostPart part) { return kPartNames[static_cast<std::size_t>(part)]; }

PhaseCostLog::PhaseCostLog(CpuModel model)
    : pc_(CpuModelInfoOf(model).pc), clockHz_(CpuModelInfoOf(model).clockHz) {}

void PhaseCostLog::Observe(const PhaseReading& reading, const Clock& clock) {
  if (reading.caption.empty()) return;
  // The first retrace is compared as well as the caption, so a caption that comes back later opens
  // a new entry instead of extending its old one.
  const bool same = !seen_.empty() && seen_.back().reading.caption == reading.caption &&
                    seen_.back().reading.firstRetrace == reading.firstRetrace;
  // No new frame since the last tally: the clock has moved on, but latest must stay at the frame
  // that lastRetrace names.
  if (same && seen_.back().reading.lastRetrace == reading.lastRetrace) return;
  const Tally now{clock.ChargedOps(), clock.IdledNs()};
  if (same) {
    seen_.back().reading = reading;
    seen_.back().latest = now;
  } else {
    // Both tallies start equal, so a phase with a single frame costs nothing.
    seen_.push_back({reading, now, now});
  }
}

PhaseCost PhaseCostLog::CostOf(const Seen& seen) const {
  PhaseCost cost;
  cost.caption = seen.reading.caption;
  cost.firstRetrace = seen.reading.firstRetrace;
  cost.lastRetrace = seen.reading.lastRetrace;
  cost.frames = seen.reading.framesAfterFirst;
  cost.framesPerSecond = seen.reading.FramesPerSecond();
  // Without a PC to price by, cyclesByPart stays empty and cycles 0; PhaseCostTable relies on that
  // 0 to stop before it reads the parts.
  if (!pc_) return cost;
  cost.cyclesByPart.assign(kCostPartCount, 0);
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    const auto cpuOp = static_cast<CpuOp>(op);
    // The clock's counts run over the whole program, so the difference is what this phase spent
    // between its first frame and its latest.
    const uint64_t count = seen.latest.ops[op] - seen.first.ops[op];
    // The :: reaches the function that prices one operation, which this class's own CostOf would
    // otherwise hide.
    cost.cyclesByPart[static_cast<std::size_t>(PartOf(cpuOp))] += count * ::CostOf(cpuOp, *pc_);
  }
  cost.cyclesByPart[static_cast<std::size_t>(CostPart::kWaits)] =
      NsToCycles(seen.latest.idledNs - seen.first.idledNs, clockHz_);
  // The start value sets the type of the sum: a plain 0 would add the cycles up in an int.
  cost.cycles = std::accumulate(cost.cyclesByPart.begin(), cost.cyclesByPart.end(), uint64_t{0});
  return cost;
}

std::vector<PhaseCost> PhaseCostLog::Phases() const {
  std::vector<PhaseCost> phases;
  for (const Seen& seen : seen_) phases.push_back(CostOf(seen));
  return phases;
}

std::string PhaseCostTable(const std::vector<PhaseCost>& phases, std::string_view model) {
  const bool anyFrame = std::any_of(phases.begin(), phases.end(),
                                    [](const PhaseCost& phase) { return phase.frames > 0; });
  if (!anyFrame) return {};  // stopped before a phase drew its first frame: nothing to say
  // "the i386DX-33 + i387DX", but "the host processor" names itself with its article.
  const std::string_view article = model.starts_with("the ") ? "" : "the ";
  std::string table = "What each phase cost on ";
  table.append(article).append(model).append(", a frame:\n");
  for (const PhaseCost& phase : phases) {
    if (phase.frames == 0) continue;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f frames/s", phase.framesPerSecond);
    table.append("  ").append(phase.caption).append(": ").append(rate);
    if (phase.cycles == 0) {
      table += "\n";
      continue;
    }
    // The cycles cover the frames after the first, which is what frames counts, and the check
    // above keeps the divisor from being 0.
    table.append(", ").append(Grouped(phase.cycles / phase.frames)).append(" cycles");
    // The parts of a per cent or more, the largest first.
    std::vector<std::pair<uint64_t, std::size_t>> parts;
    for (std::size_t part = 0; part < kCostPartCount; ++part) {
      // Compared by multiplying, so that no fraction is lost: of 1,000 cycles, a part of 10 is
      // listed and one of 9 is not.
      if (phase.cyclesByPart[part] * 100 >= phase.cycles) {
        parts.emplace_back(phase.cyclesByPart[part], part);
      }
    }
    // Stable, so parts of equal cost keep the order of CostPart.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const char* separator = ": ";
    for (const auto& [cycles, part] : parts) {
      // Half the divisor is added to round to the nearest: 125 of 1,000 cycles gives 13,000 /
      // 1,000 = 13. Each part is rounded by itself and the small ones are left out, so a line need
      // not add up to 100%.
      const auto percent = static_cast<unsigned>((cycles * 100 + phase.cycles / 2) / phase.cycles);
      table.append(separator).append(kPartNames[part]).append(" ");
      table.append(std::to_string(percent)).append("%");
      separator = ", ";
    }
    table += "\n";
  }
  return table;
}
