// Time on the emulated PC and the VGA's vertical retrace schedule.
//
// On a period processor model (cpu_model.h), time is the cycles the program has charged (at
// the model's clock rate) plus the time it has idled (polled a port whose state cannot change
// before a known time, or waited for a key). Virtual timing jumps over the idles, so runs are
// deterministic and as fast as the host allows; real timing gives the same emulated times and
// sleeps until the host's monotonic clock reaches them, so the same frames come at the same
// retraces on every run and every host.
//
// On the host model the program runs at the host's own speed: its computing takes no emulated
// time in virtual timing, where time passes only while it idles; in real timing time is the
// host's monotonic clock and idles sleep.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/cpu_costs.h"
#include "platform/pc/cpu_model.h"

enum class Timing { kVirtual, kReal };

// The refresh of mode 13h (and mode 3), from the VGA's 25.175 MHz dot clock: 800 dots a line,
// 449 lines a frame, about 70.086 Hz. The retrace bit stays set for 2 of the 449 lines.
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

// The host's monotonic clock and its way to sleep. A front end may give its own: a browser
// page reads the page's clock and sleeps by handing control back to the page.
class HostClock {
 public:
  virtual ~HostClock() = default;
  virtual uint64_t MonotonicNs() = 0;
  virtual void SleepUntil(uint64_t monotonicNs) = 0;
};

// The operating system's CLOCK_MONOTONIC and clock_nanosleep.
HostClock& SystemClock();

class Clock {
 public:
  explicit Clock(Timing timing, CpuModel cpu = CpuModel::kHost, HostClock& host = SystemClock());

  Timing timing() const { return timing_; }
  CpuModel cpu() const { return cpu_.model; }
  // True on a period model: time passes while the program computes.
  bool Metered() const { return cpu_.pc.has_value(); }

  // Nanoseconds since the machine was switched on.
  uint64_t NowNs() const;
  // Lets time reach timeNs: a jump in virtual timing, a sleep in real timing.
  void IdleUntil(uint64_t timeNs);
  // Real timing on a period model: sleeps until the host's clock reaches emulated timeNs.
  void PaceTo(uint64_t timeNs) const;

  // The machine attaches its clock to the cycle meter while it is the current machine, so that
  // the program's charges go to it. Nesting is allowed; a machine installed inside another's
  // scope takes its charges with it when it leaves.
  void AttachMeter();
  void DetachMeter();
  // The operations charged to this clock so far (none on the host model), and their cycles at
  // its model's costs.
  OpCounts ChargedOps() const;
  uint64_t ChargedCycles() const;
  // The time idled so far (on a period model or in virtual timing), in nanoseconds.
  uint64_t IdledNs() const { return idleNs_; }

  // Called during every sleep at least every 20 ms and after each signal, so that a stop can
  // end a sleep of any length (it may throw); none by default.
  void SetSleepWatcher(std::function<void()> watcher) { sleepWatcher_ = std::move(watcher); }

 private:
  uint64_t HostNowNs() const;
  // Sleeps on the host's clock until deadlineNs, in slices while a watcher is set.
  void SleepUntilHost(uint64_t deadlineNs) const;

  Timing timing_;
  const CpuModelInfo& cpu_;
  HostClock& host_;
  uint64_t idleNs_ = 0;  // virtual timing (and any period model): time idled so far
  uint64_t hostStartNs_ = 0;
  OpCounts chargedOps_{};     // charged while attached, before the current attachment
  OpCounts meterAtAttach_{};  // the meter's counts when this clock was attached
  int meterDepth_ = 0;
  std::function<void()> sleepWatcher_;
};
