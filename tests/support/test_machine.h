// A fresh emulated PC for one test: installed as current for the test's lifetime, with virtual
// timing and its standard output captured. Retrace hooks can be added per test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/machine.h"

class TestMachine : public MachineHost {
 public:
  explicit TestMachine(MachineConfig config = {});
  ~TestMachine() override;

  Machine& machine() { return machine_; }

  // Runs body on the machine: the exit code of the ProgramExit that ended it, or -1 when body
  // returned without ending the program.
  int Run(const std::function<void()>& body);

  // What the program wrote to standard output, byte for byte (code page 437, CR LF).
  const std::string& standardOutput() const { return standardOutput_; }
  // Makes the next writes to standard output fail, as a full disk would.
  void FailStandardOutput() { failOutput_ = true; }

  // Called at the start of every retrace, after the count is kept.
  std::function<void(uint64_t retrace)> onRetrace;

  // The text screen's row (0 to 24): its 80 character bytes, and its 80 attribute bytes.
  std::string TextRow(int row);
  std::string TextAttributes(int row);

  // The mode 13h screen, all 64,000 bytes, and one of its pixels.
  std::vector<uint8_t> GraphicsScreen();
  uint8_t Pixel(int x, int y);

  // Types a keystroke at the start of the given retrace (before onRetrace runs).
  void TypeAtRetrace(uint64_t retrace, uint8_t characterCode, uint8_t scanCode);

  // A run that reaches this retrace is stopped with HostStop, so that a test waiting for a key
  // that never comes fails instead of hanging (about 24 minutes of emulated time).
  uint64_t retraceLimit = 100'000;

  void RetraceBegins(Machine& machine, uint64_t retrace) override;
  bool WriteStandardOutput(std::string_view dosBytes) override;

 private:
  std::string TextCells(int row, int byteOfCell);

  Machine machine_;
  MachineScope scope_;
  std::multimap<uint64_t, std::pair<uint8_t, uint8_t>> scheduledKeys_;
  std::string standardOutput_;
  bool failOutput_ = false;
};
