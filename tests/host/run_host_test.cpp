// The shared run's duties at each retrace, through a front end's port of the test's own: the
// keys of every source typed in order and the lost ones counted per source, the stops a port
// hands over, the idle stop for every front end that asks for it, the screen shown with what
// changed, the recorders, the readout and the program's standard output.
#include "host/core/run_host.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "platform/dos.h"
#include "platform/pc/keyboard_bios.h"
#include "tests/host/hosted_run.h"

namespace {

// A front end whose person types and stops at given retraces.
class TestPort : public FrontEndPort {
 public:
  // retraces still holds the last shown retrace when this is asked, hence the + 1: with
  // stopAskedAt at 4, the stop is returned once retrace 3 has been shown.
  std::optional<HostStop> StopAsked() override {
    if (stopAskedAt && *stopAskedAt == retraces + 1) return HostStop{131, "asked"};
    return std::nullopt;
  }
  // Sets the retrace number that StopAsked and TakeRequests go by, so it has to run before
  // TakeRequests at the same retrace.
  void ShowScreen(const ScreenTracker& screen) override {
    retraces = screen.Screen().retrace;
    if (screen.Change().picture) pictures.push_back(retraces);
  }
  // Hands a retrace's requests over once: the entry is moved out and erased, so a second call at
  // the same retrace gets an empty result.
  PortRequests TakeRequests() override {
    const auto found = requests.find(retraces);
    if (found == requests.end()) return {};
    PortRequests taken = std::move(found->second);
    requests.erase(found);
    return taken;
  }
  void ShowReadout(const std::string& text) override { readouts.push_back(text); }
  void RetraceEnds(uint64_t retrace) override { ended.push_back(retrace); }
  bool IdleStops() const override { return idleStops; }
  std::string IdleStopReason() const override { return "nothing comes"; }
  bool WriteStandardOutput(std::string_view text) override {
    output += text;
    return true;
  }

  std::map<uint64_t, PortRequests> requests;  // by retrace
  std::optional<uint64_t> stopAskedAt;
  bool idleStops = false;
  uint64_t retraces = 0;
  std::vector<uint64_t> pictures;
  std::vector<std::string> readouts;
  std::vector<uint64_t> ended;
  std::string output;
};

// Notes the number of each retrace it is given. The run host owns the recorder, so the numbers go
// into a vector of the test's, which has to live until the last Record.
class CountingRecorder : public Recorder {
 public:
  explicit CountingRecorder(std::vector<uint64_t>& seen) : seen_(seen) {}
  void Record(const ScreenTracker& screen) override { seen_.push_back(screen.Screen().retrace); }
  std::optional<std::string> Finish() override { return "not written"; }

 private:
  std::vector<uint64_t>& seen_;
};

// A run of body with the shared run and port, as every front end makes it.
struct SharedRun {
  explicit SharedRun(Settings settings = HeadlessSettings())
      : settings_(std::move(settings)), host(settings_, port), machine(settings_.machine, &host) {}
  RunOutcome Run(const std::function<void()>& body) { return host.Run(machine, body); }

  // The order of these members matters: host is built from settings_ and port, and machine takes
  // the address of host, so each must be declared after what it uses.
  Settings settings_;
  TestPort port;
  RunHost host;
  Machine machine;
};

// count is a retrace number since the start of the run, not a number of further retraces:
// WaitRetraces(4) after WaitRetraces(2) waits for two more, and a number already reached returns
// at once.
void WaitRetraces(uint64_t count) {
  while (CurrentMachine().Retraces() < count) WaitForRetraceStart();
}

// All keys share one scan code, so tests can tell them apart by character alone.
KeyStroke Key(char c) { return KeyStroke{static_cast<uint8_t>(c), 0x10}; }

Settings WithScript(const std::string& script) {
  Settings settings = HeadlessSettings();
  std::string error;
  settings.keys = *ParseKeyScript(script, error);
  return settings;
}

TEST(SharedRunKeys, ThePersonsKeysComeAfterTheScriptsOfTheSameRetraceInTheOrderTyped) {
  SharedRun run(WithScript("3:a"));
  run.port.requests[3].keys = {Key('x'), Key('y')};
  run.port.requests[5].keys = {Key('z')};
  ASSERT_EQ(run.Run([] { WaitRetraces(6); }).exitCode, 0);
  std::vector<uint8_t> characters;
  for (const auto& [character, scan] : run.machine.keyboardBios().Waiting()) {
    characters.push_back(character);
  }
  EXPECT_EQ(characters, (std::vector<uint8_t>{'a', 'x', 'y', 'z'}));
}

TEST(SharedRunKeys, KeysLostToAFullBufferAreCountedForEachSource) {
  // 16 scripted keys at retrace 2: one lost; 3 typed at retrace 4 and 1 at 6: all lost.
  std::string script = "2";
  // The first key is already in the string, so the loop adds kKeyboardBufferCapacity more and the
  // script holds one key too many.
  for (int i = 1; i < kKeyboardBufferCapacity + 1; ++i) script += ",2";
  SharedRun run(WithScript(script));
  run.port.requests[4].keys = {Key('x'), Key('y'), Key('z')};
  run.port.requests[6].keys = {Key('w')};
  // The body reads no key, so the buffer stays full from retrace 2 on and the 3 + 1 typed keys
  // find no room.
  const RunOutcome outcome = run.Run([] { WaitRetraces(7); });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(run.host.LostTypedKeys(), 4u);
  EXPECT_EQ(run.host.FirstLostTypedRetrace(), 4u);
  const std::vector<std::string> expected = {
      "1 scripted key found the keyboard buffer full and was lost, the first at retrace 2",
      "4 typed keys found the keyboard buffer full and were lost, the first at retrace 4"};
  EXPECT_EQ(outcome.warnings, expected);
}

TEST(SharedRunStops, AStopHandedOverWithKeysEndsTheRunOnceTheKeysAreIn) {
  SharedRun run;
  run.port.requests[3] = PortRequests{{Key('q')}, HostStop{kExitInterrupted, "closed"}};
  // The body would wait until retrace 100, so an end at retrace 3 can come just from the stop.
  const RunOutcome outcome = run.Run([] { WaitRetraces(100); });
  EXPECT_EQ(outcome.exitCode, kExitInterrupted);
  EXPECT_EQ(outcome.stopMessage, "closed");
  // The 'q' of the same request is in the buffer: keys are typed before the stop takes effect.
  EXPECT_EQ(run.machine.keyboardBios().Waiting().size(), 1u);
  EXPECT_EQ(run.port.ended, (std::vector<uint64_t>{1, 2}));  // the stop's retrace did not end
}

TEST(SharedRunStops, AStopAskedAtARetraceKeepsItFromTheRecordersAndTheFrontEnd) {
  SharedRun run;
  std::vector<uint64_t> recorded;
  run.host.AddRecorder(std::make_unique<CountingRecorder>(recorded));
  run.port.stopAskedAt = 4;
  const RunOutcome outcome = run.Run([] { WaitRetraces(10); });
  EXPECT_EQ(outcome.exitCode, 131);
  EXPECT_EQ(recorded, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(run.port.retraces, 3u);
  EXPECT_EQ(run.host.FinishRecorders(), std::optional<std::string>("not written"));
}

struct IdleCase {
  const char* script;
  std::optional<uint64_t> typedAt;  // a key typed by the person at that retrace
  uint64_t stopRetrace;
};

// GoogleTest finds this by argument-dependent lookup and shows the parameter with it, instead of
// dumping its bytes.
void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << '"' << c.script << "\" typed at " << (c.typedAt ? std::to_string(*c.typedAt) : "none");
}

class SharedRunIdleStop : public testing::TestWithParam<IdleCase> {};

TEST_P(SharedRunIdleStop, ComesAFixedNumberOfRetracesAfterTheLastKeyOfAnySource) {
  const IdleCase& c = GetParam();
  SharedRun run(WithScript(c.script));
  run.port.idleStops = true;
  if (c.typedAt) run.port.requests[*c.typedAt].keys = {Key('k')};
  const RunOutcome outcome = run.Run(WaitForKeyForever);
  EXPECT_EQ(outcome.exitCode, kExitIdleStop);
  EXPECT_EQ(outcome.stopMessage,
            "stopped at retrace " + std::to_string(c.stopRetrace) + ": nothing comes");
  EXPECT_EQ(run.machine.Retraces(), c.stopRetrace);
}

// The later key decides, whichever source it came from: 20 and 700 give 700 plus the limit, 900
// and 700 give 900 plus the limit. The third case needs kIdleRetraceLimit to be long enough to
// reach from the key at 20 to the one at 700.
INSTANTIATE_TEST_SUITE_P(Sources, SharedRunIdleStop,
                         testing::Values(IdleCase{"", std::nullopt, kIdleRetraceLimit},
                                         IdleCase{"20", std::nullopt, 20 + kIdleRetraceLimit},
                                         IdleCase{"20", 700, 700 + kIdleRetraceLimit},
                                         IdleCase{"900", 700, 900 + kIdleRetraceLimit}));

TEST(SharedRunIdleStopOff, AFrontEndAPersonTypesInIsNeverStoppedForIdling) {
  SharedRun run;
  // idleStops keeps its default of false, so three times the limit without a key still ends
  // normally.
  const RunOutcome outcome = run.Run([] { WaitRetraces(kIdleRetraceLimit * 3); });
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(SharedRunScreen, TheFrontEndSeesEveryRetraceAndWhenThePictureChanged) {
  Settings settings = HeadlessSettings();
  settings.machine.cpu = CpuModel::kHost;  // the mode set takes no emulated time
  SharedRun run(settings);
  // A change made after a wait shows at the next retrace: the mode set after 2 at 3, the DAC entry
  // after 4 at 5. The text is written after retrace 6, the last, so it adds no picture.
  ASSERT_EQ(run.Run([] {
                 WaitRetraces(2);
                 SetVideoMode(0x13);
                 WaitRetraces(4);
                 // Changes a colour and no pixel, which still counts as a changed picture.
                 SetDacEntry(0, 63, 0, 0);
                 WaitRetraces(6);
                 WriteText("out");
                 WriteLineEnd();
               })
                .exitCode,
            0);
  // Retrace 1 (the first), 3 (the mode set), 5 (the DAC).
  EXPECT_EQ(run.port.pictures, (std::vector<uint64_t>{1, 3, 5}));
  EXPECT_EQ(run.port.ended, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(run.port.output, "out\n");
  ASSERT_FALSE(run.port.readouts.empty());
  EXPECT_EQ(run.port.readouts.front(), "rotdemo — " + ModelReadoutName(CpuModel::kHost));
}

}  // namespace
