// The shared run: the one implementation of the machine's calls to its host (MachineHost) for
// every front end. At each retrace it types the scripted keys and the keys a person typed
// (counting, for each, the ones a full buffer lost), reads the screen once (ScreenTracker),
// gives it to the recorders and the front end, feeds the readout and the phases' costs, and
// stops a run that can only wait (the idle stop, exit code 124); it turns the program's standard
// output into host text for the front end. The front end's side is its FrontEndPort
// (host/core/front_end_port.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/front_end_port.h"
#include "host/core/key_script.h"
#include "host/core/phase_costs.h"
#include "host/core/phase_readout.h"
#include "host/core/recorder.h"
#include "host/core/run_outcome.h"
#include "host/core/screen_tracker.h"
#include "host/core/settings.h"
#include "platform/pc/machine.h"

class RunHost : public MachineHost {
 public:
  // The port is told the readout's first text at once.
  RunHost(const Settings& settings, FrontEndPort& port);

  // Each recorder gets every retrace's screen, in the order added.
  void AddRecorder(std::unique_ptr<Recorder> recorder);

  // Runs program on machine (built with this host) to its end (host/core/run_outcome.h), with
  // a warning for each source of keys (scripted, typed) that lost keys to a full buffer.
  RunOutcome Run(Machine& machine, const std::function<void()>& program);
  // Finishes the recorders: nothing, or why the first that failed could not be written.
  std::optional<std::string> FinishRecorders();
  // Reads the screen once more after the run (what the program left after its last retrace)
  // and shows it as at a retrace, without keys, recorders or stops.
  void LookAgain(Machine& machine);

  const ScreenTracker& screen() const { return screen_; }
  const PhaseReadout& readout() const { return readout_; }
  // Where each phase's cycles went, the phases as the readout knows them.
  const PhaseCostLog& phaseCosts() const { return phaseCosts_; }
  // The keys a person typed that found the buffer full, and the retrace of the first of them.
  uint64_t LostTypedKeys() const { return lostTypedKeys_; }
  uint64_t FirstLostTypedRetrace() const { return firstLostTypedRetrace_; }

  void RetraceBegins(Machine& machine, uint64_t retrace) override;
  void WhileSleeping() override;
  bool WriteStandardOutput(std::string_view dosBytes) override;

 private:
  void TypeRequested(Machine& machine, uint64_t retrace);
  void ShowReadoutIfChanged();
  void StopWhenIdle(uint64_t retrace) const;

  FrontEndPort& port_;
  KeyScript keys_;
  ScreenTracker screen_;
  PhaseReadout readout_;
  PhaseCostLog phaseCosts_;
  std::vector<std::unique_ptr<Recorder>> recorders_;
  uint64_t lastTypedRetrace_ = 0;
  uint64_t lostTypedKeys_ = 0;
  uint64_t firstLostTypedRetrace_ = 0;
};
