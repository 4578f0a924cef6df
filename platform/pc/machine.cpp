// The emulated PC: power-on, the dispatch of interrupts and ports, and the retrace timing.
//
// Input status 1 (3DAh) is where the timing shows. A read gives the retrace bit at the current
// time. When it gives the same value as the previous read of 3DAh, the program is polling, so
// the machine idles until the bit next changes, and then gives the new value: in a retrace, until
// its end (bit clear); outside, until the next retrace begins (bit set, even if a real-timing sleep
// overshot past that retrace's end, so that no retrace is ever missed).
#include "platform/pc/machine.h"

#include <stdexcept>

#include "platform/pc/rom_font.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

Machine* g_currentMachine = nullptr;

uint64_t RetracesBegunBy(uint64_t timeNs) { return timeNs / kFramePeriodNs; }

}  // namespace

Machine::Machine(const MachineConfig& config, MachineHost* host)
    : config_(config),
      host_(host),
      clock_(config.timing, config.cpu, config.hostClock ? *config.hostClock : SystemClock()),
      videoBios_(memory_, vga_, config_.vbe),
      keyboardBios_(memory_, [this] { IdleToNextRetrace(); }),
      heap_(config.freeMemoryBytes),
      files_(config.currentDirectory, config.memoryFiles) {
  clock_.SetSleepWatcher([this] {
    if (host_ != nullptr) host_->WhileSleeping();
  });
  keyboardBios_.Reset();
  InstallRomFont(memory_);
  InstallVbeBios(memory_, config_.vbe);
  videoBios_.StartInMode(config_.startMode);
}

void Machine::Interrupt(uint8_t vector, Registers& regs) {
  switch (vector) {
    case kVideoBiosInterrupt:
      videoBios_.Interrupt(regs);
      break;
    case kKeyboardBiosInterrupt:
      keyboardBios_.Interrupt(regs);
      break;
    default:
      break;
  }
}

uint8_t Machine::In(uint16_t port) {
  if (port == kInputStatus1) return ReadInputStatus();
  return vga_.ReadPort(port, false);  // only 3DAh shows the retrace
}

void Machine::Out(uint16_t port, uint8_t value) { vga_.WritePort(port, value); }

bool Machine::InRetrace(uint64_t timeNs) const {
  uint64_t retrace = RetracesBegunBy(timeNs);
  return retrace >= 1 && timeNs - RetraceStartNs(retrace) < kRetraceNs;
}

uint8_t Machine::ReadInputStatus() {
  const uint64_t now = clock_.NowNs();
  const uint8_t value = vga_.ReadPort(kInputStatus1, InRetrace(now));
  if (value != lastStatusRead_) return lastStatusRead_ = value;
  // Polling: idle until the bit changes.
  const uint64_t retrace = RetracesBegunBy(now);
  const bool leavingRetrace = InRetrace(now);
  IdleUntil(leavingRetrace ? RetraceStartNs(retrace) + kRetraceNs : RetraceStartNs(retrace + 1));
  return lastStatusRead_ = vga_.ReadPort(kInputStatus1, !leavingRetrace);
}

void Machine::IdleUntil(uint64_t timeNs) {
  clock_.IdleUntil(timeNs);
  ReportRetracesUntil(clock_.NowNs());
}

void Machine::IdleToNextRetrace() {
  CatchUp();
  IdleUntil(RetraceStartNs(RetracesBegunBy(clock_.NowNs()) + 1));
}

void Machine::CatchUp() {
  if (clock_.timing() == Timing::kReal || clock_.Metered()) ReportRetracesUntil(clock_.NowNs());
}

void Machine::ReportRetracesUntil(uint64_t timeNs) {
  uint64_t begun = RetracesBegunBy(timeNs);
  while (retraces_ < begun) {
    ++retraces_;
    clock_.PaceTo(RetraceStartNs(retraces_));  // real timing: not before the host's clock
    if (host_ != nullptr) host_->RetraceBegins(*this, retraces_);
  }
}

Machine& CurrentMachine() {
  if (g_currentMachine == nullptr) throw std::logic_error("no emulated PC is installed");
  return *g_currentMachine;
}

MachineScope::MachineScope(Machine& machine) : machine_(machine), previous_(g_currentMachine) {
  g_currentMachine = &machine;
  machine.clock().AttachMeter();
}

MachineScope::~MachineScope() {
  machine_.clock().DetachMeter();
  g_currentMachine = previous_;
}

PlatformCall::PlatformCall() : machine_(CurrentMachine()) { machine_.CatchUp(); }

int RunProgram(Machine& machine, const std::function<void()>& program) {
  MachineScope scope(machine);
  try {
    program();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
