// A fresh emulated PC for one test: installed as current for the test's lifetime, with virtual
// timing and its standard output captured. Retrace hooks can be added per test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine.h"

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

  void RetraceBegins(uint64_t retrace) override;
  bool WriteStandardOutput(std::string_view dosBytes) override;

 private:
  Machine machine_;
  MachineScope scope_;
  std::string standardOutput_;
  bool failOutput_ = false;
};
