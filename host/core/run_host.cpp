#include "host/core/run_host.h"

#include <algorithm>
#include <utility>

#include "demo/demo.h"
#include "host/core/exit_codes.h"
#include "platform/pc/keyboard_bios.h"
#include "platform/text.h"

RunHost::RunHost(const Settings& settings, FrontEndPort& port)
    : port_(port),
      keys_(settings.keys),
      readout_(ModelReadoutName(settings.machine.cpu), kPhaseCaptions),
      phaseCosts_(settings.machine.cpu) {
  port_.ShowReadout(readout_.Text());
}

void RunHost::AddRecorder(std::unique_ptr<Recorder> recorder) {
  recorders_.push_back(std::move(recorder));
}

RunOutcome RunHost::Run(Machine& machine, const std::function<void()>& program) {
  RunOutcome outcome = RunToOutcome(machine, keys_, program);
  if (lostTypedKeys_ > 0) {
    outcome.warnings.push_back(LostKeysWarning("typed", lostTypedKeys_, firstLostTypedRetrace_));
  }
  return outcome;
}

std::optional<std::string> RunHost::FinishRecorders() {
  std::optional<std::string> failure;
  for (const std::unique_ptr<Recorder>& recorder : recorders_) {
    std::optional<std::string> failed = recorder->Finish();
    if (failed && !failure) failure = std::move(failed);
  }
  return failure;
}

void RunHost::LookAgain(Machine& machine) {
  screen_.Look(machine);
  port_.ShowScreen(screen_);
  ShowReadoutIfChanged();
}

// The order is the one a person can rely on: a capture shows the retrace's screen before its
// keys, the keys of a retrace come scripted first, and a stop asked meanwhile keeps the retrace
// from being recorded at all.
void RunHost::RetraceBegins(Machine& machine, uint64_t retrace) {
  if (std::optional<HostStop> stop = port_.StopAsked()) throw *stop;
  screen_.Look(machine);
  for (const std::unique_ptr<Recorder>& recorder : recorders_) recorder->Record(screen_);
  keys_.TypeDue(machine.keyboardBios(), retrace);
  port_.ShowScreen(screen_);
  TypeRequested(machine, retrace);
  ShowReadoutIfChanged();
  phaseCosts_.Observe(readout_.Reading(), machine.clock());
  StopWhenIdle(retrace);
  port_.RetraceEnds(retrace);
}

void RunHost::WhileSleeping() {
  if (std::optional<HostStop> stop = port_.WhileSleeping()) throw *stop;
}

bool RunHost::WriteStandardOutput(std::string_view dosBytes) {
  return port_.WriteStandardOutput(HostTextFromDos(dosBytes));
}

// The person's keys go in after the script's, each that finds the buffer full counted; a stop
// asked after them ends the run once they are in.
void RunHost::TypeRequested(Machine& machine, uint64_t retrace) {
  PortRequests requests = port_.TakeRequests();
  for (const KeyStroke& key : requests.keys) {
    lastTypedRetrace_ = retrace;
    if (machine.keyboardBios().Type(key.character, key.scan)) continue;
    if (lostTypedKeys_++ == 0) firstLostTypedRetrace_ = retrace;
  }
  if (requests.stop) throw *requests.stop;
}

void RunHost::ShowReadoutIfChanged() {
  if (readout_.Observe(screen_)) port_.ShowReadout(readout_.Text());
}

// A run that can only wait, with no scripted key left, ends kIdleRetraceLimit retraces after
// its last key, whoever typed it.
void RunHost::StopWhenIdle(uint64_t retrace) const {
  if (!port_.IdleStops() || !keys_.Finished()) return;
  if (retrace < std::max(keys_.LastRetrace(), lastTypedRetrace_) + kIdleRetraceLimit) return;
  throw HostStop{kExitIdleStop,
                 "stopped at retrace " + std::to_string(retrace) + ": " + port_.IdleStopReason()};
}
