/*
 * Runs program code on an emulated PC while acting as that PC's host, which is told of retraces
 * and receives standard output. Scheduled keys and the retrace limit take effect in RetraceBegins,
 * so they depend on the body letting retraces pass; the screen readers look straight into the
 * machine's memory.
 */
#include "tests/support/test_machine.h"

#include <stdexcept>

#include "platform/dos.h"
#include "platform/pc.h"

TestMachine::TestMachine(MachineConfig config) : machine_(config, this), scope_(machine_) {}

TestMachine::~TestMachine() = default;

int TestMachine::Run(const std::function<void()>& body) {
  try {
    // Exceptions other than ProgramExit pass through to the test.
    body();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

std::string TestMachine::TextRow(int row) { return TextCells(row, 0); }

std::string TestMachine::TextAttributes(int row) { return TextCells(row, 1); }

std::string TestMachine::TextCells(int row, int byteOfCell) {
  if (row < 0 || row >= 25) throw std::out_of_range("text row outside 0..24");
  // A row is 80 cells of two bytes, character then attribute, so row 24 starts at byte 3840.
  const uint8_t* cells = machine_.memory().At(kTextScreen.Linear() + row * 160u, 160);
  std::string bytes;
  for (int column = 0; column < 80; ++column) {
    bytes += static_cast<char>(cells[column * 2 + byteOfCell]);
  }
  return bytes;
}

std::vector<uint8_t> TestMachine::GraphicsScreen() {
  const uint8_t* screen = machine_.memory().At(kGraphicsScreen, kGraphicsScreenBytes);
  return std::vector<uint8_t>(screen, screen + kGraphicsScreenBytes);
}

uint8_t TestMachine::Pixel(int x, int y) {
  if (x < 0 || x >= 320 || y < 0 || y >= 200) throw std::out_of_range("pixel outside 320x200");
  return machine_.memory().Byte(kGraphicsScreen.Linear() + static_cast<uint32_t>(y * 320 + x));
}

void TestMachine::TypeAtRetrace(uint64_t retrace, uint8_t characterCode, uint8_t scanCode) {
  scheduledKeys_.emplace(retrace, std::make_pair(characterCode, scanCode));
}

void TestMachine::RetraceBegins(Machine& machine, uint64_t retrace) {
  // Keys set for the same retrace are typed in the order they were added.
  auto [first, last] = scheduledKeys_.equal_range(retrace);
  for (auto it = first; it != last; ++it) {
    machine.keyboardBios().Type(it->second.first, it->second.second);
  }
  // Erased before the hook runs, so a key the hook schedules for this same retrace comes too late
  // for this pass.
  scheduledKeys_.erase(first, last);
  if (onRetrace) onRetrace(retrace);
  // Checked last: the keys and the hook of the limit's own retrace still run.
  if (retrace >= retraceLimit) {
    throw HostStop{1, "test ran past its retrace limit (waiting for a key nobody types?)"};
  }
}

bool TestMachine::WriteStandardOutput(std::string_view dosBytes) {
  if (failOutput_) return false;
  standardOutput_ += dosBytes;
  return true;
}
