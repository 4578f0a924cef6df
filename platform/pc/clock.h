// Time on the emulated PC and the VGA's vertical retrace schedule.
//
// Virtual timing: time passes only when the program idles (polls a port whose state cannot
// change before a known time, or waits for a key), so runs are deterministic and as fast as the
// host allows. Real timing: time follows the host's monotonic clock; idling sleeps the host
// thread, never spins. With a slowdown factor S > 1 (real timing only), the program's own
// computing time between two idles is stretched: before an idle, the machine sleeps (S - 1)
// times the host CPU time the program used outside platform calls since the last idle.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

enum class Timing { kVirtual, kReal };

// The refresh of mode 13h (and mode 3), from the VGA's 25.175 MHz dot clock: 800 dots a line,
// 449 lines a frame, about 70.087 Hz. The retrace bit stays set for 2 of the 449 lines.
constexpr uint64_t kDotClockHz = 25'175'000;
constexpr uint64_t kDotsPerLine = 800;
constexpr uint64_t kLinesPerFrame = 449;
constexpr uint64_t kRetraceLines = 2;
constexpr uint64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr double kRefreshHz = static_cast<double>(kDotClockHz) / kDotsPerFrame;
// Nanoseconds for a number of dots, rounded to the nearest.
constexpr uint64_t DotsNs(uint64_t dots) {
  return (dots * 1'000'000'000 + kDotClockHz / 2) / kDotClockHz;
}
constexpr uint64_t kFramePeriodNs = DotsNs(kDotsPerFrame);  // 14,268,123
constexpr uint64_t kRetraceNs = DotsNs(kRetraceLines * kDotsPerLine);
static_assert(kFramePeriodNs == 14'268'123);

// Retrace n (n >= 1) begins at n * kFramePeriodNs and ends kRetraceNs later.
constexpr uint64_t RetraceStartNs(uint64_t retrace) { return retrace * kFramePeriodNs; }

class Clock {
 public:
  Clock(Timing timing, double slowdown);

  Timing timing() const { return timing_; }
  double slowdown() const { return slowdown_; }

  // Nanoseconds since the machine was switched on.
  uint64_t NowNs() const;
  // Lets time reach timeNs: a jump in virtual timing, a sleep in real timing.
  void IdleUntil(uint64_t timeNs);

  // The machine calls these around every platform call, so that only the program's own
  // computing time is stretched by the slowdown factor.
  void EnterPlatform();
  void LeavePlatform();
  // Sleeps the stretch owed for the computing time since the last idle (real timing only).
  void StretchComputeTime();

  // Called during every sleep at least every 20 ms and after each signal, so that a stop can
  // end a sleep of any length (it may throw); none by default.
  void SetSleepWatcher(std::function<void()> watcher) { sleepWatcher_ = std::move(watcher); }

 private:
  Timing timing_;
  double slowdown_;
  uint64_t virtualNowNs_ = 0;
  uint64_t hostStartNs_ = 0;
  uint64_t computeNs_ = 0;  // program CPU time since the last stretch
  uint64_t cpuMarkNs_ = 0;  // thread CPU time when the last platform call left
  int platformDepth_ = 0;
  std::function<void()> sleepWatcher_;

  void SleepUntilMonotonic(uint64_t deadlineNs);
};
