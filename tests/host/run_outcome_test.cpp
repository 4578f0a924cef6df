// How a run ends: each way, driven through the shared run outcome on a bare machine and through
// the native run, gives one exit code and the same lines.
#include "host/core/run_outcome.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <set>
#include <stdexcept>

#include "host/core/exit_codes.h"
#include "tests/host/hosted_run.h"
#include "tests/support/test_machine.h"

namespace {

// One way for a run to end and the outcome it must give. program is a plain function, so the same
// case can be run twice, on the bare machine and natively.
struct EndingCase {
  const char* name;
  void (*program)();
  RunEnding ending;
  int exitCode;
  const char* stopMessage;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

void Returns() {}
// The case for this one spells its exit code as 8, which pins the value of kExitLowMemory.
void HaltsWithLowMemory() { Halt(kExitLowMemory); }
// The last 16 bytes of the high memory area, and 48 beyond it.
void ReachesOutsideMemory() { MemoryAt(FarPtr{0xFFFF, 0xFFF0}, 64); }
// The thrown stop carries its own exit code and message, and both have to reach the outcome.
void LosesTheDisplay() { throw HostStop{kExitDisplayLost, "the display was lost"}; }
void RunsOutOfHostMemory() { throw std::bad_alloc(); }

class RunEndingTest : public testing::TestWithParam<EndingCase> {};

void ExpectOutcome(const RunOutcome& outcome, const EndingCase& c) {
  EXPECT_EQ(outcome.ending, c.ending);
  EXPECT_EQ(outcome.exitCode, c.exitCode);
  // Cuts the message to the expected length first, so a case may give the opening words alone; a
  // failure prints the whole message.
  EXPECT_EQ(outcome.stopMessage.substr(0, std::string(c.stopMessage).size()), c.stopMessage)
      << outcome.stopMessage;
  EXPECT_TRUE(outcome.warnings.empty());
}

TEST_P(RunEndingTest, GivesOneExitCodeAndItsLinesWhateverTheFrontEnd) {
  const EndingCase& c = GetParam();
  TestMachine bare;
  KeyScript noKeys({});
  const RunOutcome core = RunToOutcome(bare.machine(), noKeys, c.program);
  ExpectOutcome(core, c);

  HostedMachine native;
  const RunOutcome hosted = native.Run(c.program);
  ExpectOutcome(hosted, c);
  // ExpectOutcome looks at the beginning of the message alone; this holds the two runs to the same
  // complete text.
  EXPECT_EQ(hosted.stopMessage, core.stopMessage);
  EXPECT_EQ(native.Errors(), "");
}

// GoogleTest builds the test names from the name field through the last argument, so names have to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    EveryEnding, RunEndingTest,
    testing::Values(EndingCase{"ReturnsNormally", Returns, RunEnding::kProgramExit, 0, ""},
                    EndingCase{"HaltsWithItsCode", HaltsWithLowMemory, RunEnding::kProgramExit, 8,
                               ""},
                    EndingCase{"ReachesOutsideTheAddressSpace", ReachesOutsideMemory,
                               RunEnding::kMachineFault, kExitInternalFault,
                               "the emulated PC stopped: memory access outside the address space"},
                    EndingCase{"IsStoppedByTheHost", LosesTheDisplay, RunEnding::kHostStop,
                               kExitDisplayLost, "the display was lost"},
                    EndingCase{"RunsOutOfHostMemory", RunsOutOfHostMemory, RunEnding::kOutOfMemory,
                               kExitOutOfMemory, kOutOfMemoryMessage}),
    [](const testing::TestParamInfo<EndingCase>& test) { return test.param.name; });

TEST(RunOutcomeTest, TypesTheStartKeysAndSaysTheLostOnesInOneLine) {
  // 15 keys fill the BIOS buffer at retrace 0; 2 more are lost there, 1 more at retrace 1.
  std::vector<ScriptedKey> script(17, ScriptedKey{0, kSpaceKey});
  script.push_back({1, kSpaceKey});
  KeyScript keys(script);
  TestMachine bare;
  // Types the keys due at later retraces into the machine. It works on the same KeyScript that
  // RunToOutcome gets, so the losses at retraces 0 and 1 add up in one warning: 17 - 15 + 1 = 3.
  bare.onRetrace = [&](uint64_t retrace) { keys.TypeDue(bare.machine().keyboardBios(), retrace); };
  const RunOutcome outcome = RunToOutcome(bare.machine(), keys, [] {
    // One retrace has to pass before the halt, or the key due at retrace 1 would not be tried and
    // the count would be 2.
    WaitForRetraceStart();
    Halt(0);
  });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(bare.machine().keyboardBios().Waiting().size(), 15u);
  EXPECT_EQ(outcome.warnings,
            std::vector<std::string>{"3 scripted keys found the keyboard buffer full and were "
                                     "lost, the first at retrace 0"});
}

TEST(ExitCodesTest, EachCodeHasOneMeaningAndEveryCodeSomeMeaning) {
  std::set<int> codes;
  for (const ExitCodeRow& row : ExitCodeRows()) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.code << " twice";
    EXPECT_EQ(ExitCodeMeaning(row.code), row.meaning);
  }
  EXPECT_EQ(ExitCodeMeaning(kExitBadSetting),
            "a setting or an argument was refused; the program did not start");
  EXPECT_EQ(ExitCodeMeaning(18), "DOS error 18 when the picture was opened");
  EXPECT_EQ(ExitCodeMeaning(150), "a runtime error of the program");
  // A code without a meaning of its own still gets a text, made from its number.
  EXPECT_EQ(ExitCodeMeaning(300), "exit code 300");
}

}  // namespace
