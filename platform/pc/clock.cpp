// Virtual time is a counter that only idles move; real time is CLOCK_MONOTONIC since power-on,
// and idles sleep with clock_nanosleep. The slowdown needs the thread's CPU time, which costs a
// system call, so it is read only in real timing with a slowdown above 1.
#include "platform/pc/clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

uint64_t ReadClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

timespec TimespecFromNs(uint64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1'000'000'000u);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000u);
  return t;
}

// A sleep is cut into slices, so that whoever watches it hears of a stop within a slice.
constexpr uint64_t kSleepSliceNs = 20'000'000;

double CheckedSlowdown(double slowdown) {
  if (!std::isfinite(slowdown) || slowdown < 1.0) {
    throw std::invalid_argument("the slowdown factor must be a number of at least 1");
  }
  return slowdown;
}

}  // namespace

Clock::Clock(Timing timing, double slowdown)
    : timing_(timing), slowdown_(CheckedSlowdown(slowdown)) {
  if (timing_ == Timing::kReal) {
    hostStartNs_ = ReadClockNs(CLOCK_MONOTONIC);
    if (slowdown_ > 1.0) cpuMarkNs_ = ReadClockNs(CLOCK_THREAD_CPUTIME_ID);
  }
}

uint64_t Clock::NowNs() const {
  if (timing_ == Timing::kVirtual) return virtualNowNs_;
  return ReadClockNs(CLOCK_MONOTONIC) - hostStartNs_;
}

void Clock::IdleUntil(uint64_t timeNs) {
  if (timing_ == Timing::kVirtual) {
    if (timeNs > virtualNowNs_) virtualNowNs_ = timeNs;
    return;
  }
  if (timeNs > NowNs()) SleepUntilMonotonic(hostStartNs_ + timeNs);
}

void Clock::SleepUntilMonotonic(uint64_t deadlineNs) {
  for (uint64_t now = ReadClockNs(CLOCK_MONOTONIC); now < deadlineNs;
       now = ReadClockNs(CLOCK_MONOTONIC)) {
    const timespec until = TimespecFromNs(std::min(deadlineNs, now + kSleepSliceNs));
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);  // a signal cuts it short
    if (sleepWatcher_) sleepWatcher_();
  }
}

void Clock::EnterPlatform() {
  if (timing_ == Timing::kVirtual || slowdown_ <= 1.0) return;
  if (platformDepth_++ == 0) {
    uint64_t cpuNs = ReadClockNs(CLOCK_THREAD_CPUTIME_ID);
    if (cpuNs > cpuMarkNs_) computeNs_ += cpuNs - cpuMarkNs_;
  }
}

void Clock::LeavePlatform() {
  if (timing_ == Timing::kVirtual || slowdown_ <= 1.0) return;
  if (platformDepth_ > 0 && --platformDepth_ == 0) {
    cpuMarkNs_ = ReadClockNs(CLOCK_THREAD_CPUTIME_ID);
  }
}

void Clock::StretchComputeTime() {
  if (timing_ == Timing::kVirtual || slowdown_ <= 1.0 || computeNs_ == 0) return;
  double stretchNs = (slowdown_ - 1.0) * static_cast<double>(computeNs_);
  computeNs_ = 0;
  SleepUntilMonotonic(ReadClockNs(CLOCK_MONOTONIC) + static_cast<uint64_t>(stretchNs));
}
