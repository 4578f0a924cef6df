/*
 * Checks that the current machine is a scoped, nestable setting, that RunProgram turns the way a
 * program ends into an exit code, and that a HostStop passes through it. Free functions such as
 * PeekByte and ReadKey act on the current machine, so they are called only where a TestMachine or
 * RunProgram has provided one, except where the std::logic_error is the point.
 */
#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "tests/support/test_machine.h"

TEST(MachineScope, InstallsAndRestoresTheCurrentMachine) {
  EXPECT_THROW(CurrentMachine(), std::logic_error);
  Machine outer(MachineConfig{});
  {
    MachineScope outerScope(outer);
    Machine inner(MachineConfig{});
    {
      MachineScope innerScope(inner);
      EXPECT_EQ(&CurrentMachine(), &inner);
    }
    EXPECT_EQ(&CurrentMachine(), &outer);
  }
  // The outer Machine still exists here: the end of its scope, not of its lifetime, takes the
  // current machine away.
  EXPECT_THROW(PeekByte(FarPtr{}), std::logic_error);
}

TEST(RunProgram, GivesTheExitCodeOrZero) {
  Machine machine(MachineConfig{});
  EXPECT_EQ(RunProgram(machine, [] {}), 0);
  EXPECT_EQ(RunProgram(machine, [] { Halt(42); }), 42);
  EXPECT_EQ(RunProgram(machine, [] { RunError(kRunErrorReadPastEnd); }), 100);
}

TEST(RunProgram, LetsAHostStopThrough) {
  TestMachine test;
  // With no key to read, ReadKey idles from retrace to retrace, so the hook throws at the third
  // and the count stays at 3.
  test.onRetrace = [](uint64_t retrace) {
    if (retrace == 3) throw HostStop{2, "closed"};
  };
  try {
    RunProgram(test.machine(), [] { ReadKey(); });
    FAIL() << "the host stop did not come through";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.exitCode, 2);
  }
  EXPECT_EQ(test.machine().Retraces(), 3u);
}

TEST(TestMachineSupport, AKeyWaitNobodyAnswersStopsAtTheRetraceLimit) {
  TestMachine test;
  test.retraceLimit = 50;
  EXPECT_THROW(test.Run([] { ReadKey(); }), HostStop);
  EXPECT_EQ(test.machine().Retraces(), 50u);
}

TEST(PowerOn, TextScreenIsBlankAndBiosDataAreaSet) {
  TestMachine test;
  EXPECT_EQ(test.TextRow(0), std::string(80, ' '));
  EXPECT_EQ(test.TextAttributes(24), std::string(80, '\x07'));
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaVideoMode}), 0x03);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(MemAvail(), kDefaultFreeMemory);
}
