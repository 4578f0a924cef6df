/*
 * Checks the retrace bit of the input status port against the machine's clock. In virtual time the
 * clock stands still while a program computes and jumps to the next change of the bit when a poll
 * would repeat the last answer, so wait loops end at exact, repeatable times. The last test runs
 * on real time, where only bounds can be checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

bool RetraceBit() { return (PortIn(kInputStatus1) & kVerticalRetraceBit) != 0; }

// The usual wait for the start of a retrace: out of the current one, then into the next.
void WaitRetrace() {
  // The reads themselves move virtual time: a read that would repeat the last answer idles to the
  // next change, so neither loop spins for long.
  while (RetraceBit()) {
  }
  while (!RetraceBit()) {
  }
}

}  // namespace

TEST(Retrace, VirtualTimeLandsExactlyOnRetraceStarts) {
  TestMachine test;
  for (uint64_t n = 1; n <= 5; ++n) {
    WaitRetrace();
    EXPECT_EQ(test.machine().clock().NowNs(), RetraceStartNs(n));
    EXPECT_EQ(test.machine().Retraces(), n);
  }
}

TEST(Retrace, WaitBegunDuringARetraceReturnsAtTheNextOne) {
  TestMachine test;
  test.machine().IdleUntil(RetraceStartNs(3) + kRetraceNs / 2);  // inside retrace 3
  ASSERT_TRUE(RetraceBit());
  WaitRetrace();
  EXPECT_EQ(test.machine().clock().NowNs(), RetraceStartNs(4));
}

TEST(Retrace, PollingGivesEachChangeOfTheBitAtItsTime) {
  TestMachine test;
  struct Read {
    bool bit;
    uint64_t atNs;
  };
  const Read expected[] = {
      {false, 0},                               // first read: the state now
      {true, RetraceStartNs(1)},                // same as before: idle to the change
      {false, RetraceStartNs(1) + kRetraceNs},  // the retrace's end
      {true, RetraceStartNs(2)},
  };
  for (const Read& read : expected) {
    EXPECT_EQ(RetraceBit(), read.bit);
    EXPECT_EQ(test.machine().clock().NowNs(), read.atNs);
  }
}

TEST(Retrace, ReportsEveryRetraceInOrderCountedFromOne) {
  TestMachine test;
  std::vector<uint64_t> reported;
  test.onRetrace = [&](uint64_t n) { reported.push_back(n); };
  test.machine().IdleUntil(RetraceStartNs(3));  // retraces 1 to 3 on the way
  WaitRetrace();
  EXPECT_EQ(reported, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(test.machine().Retraces(), 4u);
}

TEST(Retrace, VirtualTimeDoesNotMoveWhileTheProgramComputes) {
  TestMachine test;
  // Reading another port is not a wait for the retrace, so even 1000 reads leave the clock at 0.
  for (int i = 0; i < 1000; ++i) (void)PortIn(kDacPixelMask);
  EXPECT_EQ(test.machine().clock().NowNs(), 0u);
  EXPECT_EQ(test.machine().Retraces(), 0u);
}

TEST(Retrace, RealTimingPollReturnsAtARetraceStart) {
  MachineConfig config;
  config.timing = Timing::kReal;
  TestMachine test(config);
  WaitRetrace();
  uint64_t now = test.machine().clock().NowNs();
  uint64_t retraces = test.machine().Retraces();
  // Real time may pass more than one retrace before the loop looks, so the count is only known to
  // be at least 1; the clock must lie between that retrace's start and the next.
  EXPECT_GE(retraces, 1u);
  EXPECT_GE(now, RetraceStartNs(retraces));
  EXPECT_LT(now, RetraceStartNs(retraces + 1));
}
