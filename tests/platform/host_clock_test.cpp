// Real timing on a clock the front end gives (the web page's): the emulated time reads it, and
// every idle and pacing sleeps through it, never through the operating system's.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/clock.h"

namespace {

// A host clock that time passes on only when asked to sleep.
class SteppedClock : public HostClock {
 public:
  uint64_t MonotonicNs() override { return nowNs; }
  void SleepUntil(uint64_t monotonicNs) override {
    sleeps.push_back(monotonicNs);
    if (monotonicNs > nowNs) nowNs = monotonicNs;
  }

  uint64_t nowNs = 5'000'000'000;  // the machine starts long after the host's clock did
  std::vector<uint64_t> sleeps;
};

TEST(HostClock, RealTimingOnTheHostReadsAndSleepsOnTheGivenClock) {
  SteppedClock host;
  Clock clock(Timing::kReal, CpuModel::kHost, host);
  EXPECT_EQ(clock.NowNs(), 0u);
  host.nowNs += 1'000;
  EXPECT_EQ(clock.NowNs(), 1'000u);
  clock.IdleUntil(RetraceStartNs(2));
  EXPECT_EQ(host.sleeps, (std::vector<uint64_t>{5'000'000'000 + RetraceStartNs(2)}));
  EXPECT_EQ(clock.NowNs(), RetraceStartNs(2));
  clock.IdleUntil(RetraceStartNs(1));  // already past: no sleep
  EXPECT_EQ(host.sleeps.size(), 1u);
}

TEST(HostClock, APeriodModelInRealTimingPacesOnTheGivenClock) {
  SteppedClock host;
  Clock clock(Timing::kReal, ModelOf(PeriodPcNamed("386dx-33")), host);
  clock.IdleUntil(RetraceStartNs(3));
  EXPECT_EQ(clock.NowNs(), RetraceStartNs(3));
  EXPECT_EQ(host.sleeps, (std::vector<uint64_t>{5'000'000'000 + RetraceStartNs(3)}));
}

TEST(HostClock, VirtualTimingNeverSleeps) {
  SteppedClock host;
  Clock clock(Timing::kVirtual, CpuModel::kHost, host);
  clock.IdleUntil(RetraceStartNs(10));
  EXPECT_EQ(clock.NowNs(), RetraceStartNs(10));
  EXPECT_TRUE(host.sleeps.empty());
}

}  // namespace
