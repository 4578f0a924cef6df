// Real time is the host's monotonic clock since power-on, and every sleep, whether an idle or a
// pacing, is the host's: natively CLOCK_MONOTONIC (a vDSO read, no system call) and
// clock_nanosleep; on the web page, the page's clock and a wait that hands control back to it.
#include "platform/pc/clock.h"

#include <time.h>

#include <algorithm>
#include <stdexcept>

#include "platform/cycle_meter.h"

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000u;

uint64_t ReadMonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

timespec TimespecFromNs(uint64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  t.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return t;
}

// A sleep is cut into slices, so that whoever watches it hears of a stop within a slice.
constexpr uint64_t kSleepSliceNs = 20'000'000;

// Its sleep ends early on a signal; the clock's own loop sleeps on to the deadline.
class OperatingSystemClock : public HostClock {
 public:
  uint64_t MonotonicNs() override { return ReadMonotonicNs(); }
  void SleepUntil(uint64_t monotonicNs) override {
    const timespec until = TimespecFromNs(monotonicNs);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  }
};

// Exact for any count of cycles (no overflow of the product).
uint64_t CyclesToNs(uint64_t cycles, uint64_t clockHz) {
  return cycles / clockHz * kNsPerSecond + cycles % clockHz * kNsPerSecond / clockHz;
}

}  // namespace

HostClock& SystemClock() {
  static OperatingSystemClock clock;
  return clock;
}

Clock::Clock(Timing timing, CpuModel cpu, HostClock& host)
    : timing_(timing), cpu_(CpuModelInfoOf(cpu)), host_(host) {
  if (timing_ == Timing::kReal) hostStartNs_ = host_.MonotonicNs();
}

uint64_t Clock::HostNowNs() const { return host_.MonotonicNs() - hostStartNs_; }

uint64_t Clock::NowNs() const {
  if (Metered()) return CyclesToNs(ChargedCycles(), cpu_.clockHz) + idleNs_;
  if (timing_ == Timing::kVirtual) return idleNs_;
  return HostNowNs();
}

void Clock::IdleUntil(uint64_t timeNs) {
  if (Metered() || timing_ == Timing::kVirtual) {
    const uint64_t now = NowNs();
    if (timeNs > now) idleNs_ += timeNs - now;
    PaceTo(timeNs);
    return;
  }
  if (timeNs > HostNowNs()) SleepUntilHost(hostStartNs_ + timeNs);
}

void Clock::PaceTo(uint64_t timeNs) const {
  if (timing_ != Timing::kReal || !Metered()) return;
  if (timeNs > HostNowNs()) SleepUntilHost(hostStartNs_ + timeNs);
}

void Clock::AttachMeter() {
  if (meterDepth_++ == 0) meterAtAttach_ = ::ChargedOps();
}

// The meter goes back to where it stood, so that the machine outside never sees these charges.
void Clock::DetachMeter() {
  if (meterDepth_ == 0 || --meterDepth_ > 0) return;
  chargedOps_ = ChargedOps();
  RestoreChargedOps(meterAtAttach_);
}

OpCounts Clock::ChargedOps() const {
  if (meterDepth_ == 0 || !Metered()) return chargedOps_;
  OpCounts counts = chargedOps_;
  const OpCounts& meter = ::ChargedOps();
  for (std::size_t op = 0; op < kCpuOpCount; ++op) counts[op] += meter[op] - meterAtAttach_[op];
  return counts;
}

uint64_t Clock::ChargedCycles() const {
  if (!Metered()) return 0;
  return CyclesOf(ChargedOps(), *cpu_.pc);
}

void Clock::SleepUntilHost(uint64_t deadlineNs) const {
  for (uint64_t now = host_.MonotonicNs(); now < deadlineNs; now = host_.MonotonicNs()) {
    host_.SleepUntil(sleepWatcher_ ? std::min(deadlineNs, now + kSleepSliceNs) : deadlineNs);
    if (sleepWatcher_) sleepWatcher_();
  }
}
