// The whole program on an emulated PC: the memory check, the three phases and the keys that
// end them, the angle carried from frame to frame, the captions, and the end in text mode.
// Frames are compared whole with renderings of whatever picture the program loaded.
#include "demo/demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "demo/rotation.h"
#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"

namespace {

using Key = std::pair<uint8_t, uint8_t>;  // character code, scan code

constexpr Key kKeyA{'a', 0x1E};
constexpr Key kKeyB{'b', 0x30};
constexpr Key kUpArrow{0x00, 0x48};
constexpr Key kF1{0x00, 0x3B};

struct Phase {
  void (*render)();
  const char* caption;
  int captionLeft;
};

const Phase kPhases[] = {
    {RotateNoTable, "sans table précalculée", 72},
    {RotateWithTable, "AVEC table", 120},
    {RotateOptimised, "table + optimisation", 80},
};

MachineConfig DemoConfig(uint32_t freeMemoryBytes = kDefaultFreeMemory) {
  MachineConfig config;
  config.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
  config.freeMemoryBytes = freeMemoryBytes;
  return config;
}

using Picture = std::vector<uint8_t>;

// What is seen at the start of one retrace.
struct RetraceSeen {
  uint16_t angle = 0;    // CurrentAngle, already stepped for the frame just drawn
  uint16_t mode = 0;     // the display's video mode
  Picture screenBuffer;  // the frame just drawn, about to be presented
  Picture screen;        // what the display shows: the frame before it
};

class DemoRun {
 public:
  explicit DemoRun(uint32_t freeMemoryBytes = kDefaultFreeMemory)
      : pc_(DemoConfig(freeMemoryBytes)) {
    pc_.onRetrace = [this](uint64_t retrace) { Record(retrace); };
  }

  TestMachine& pc() { return pc_; }
  void TypeBeforeStart(Key key) { pc_.machine().keyboardBios().Type(key.first, key.second); }
  void TypeAt(uint64_t retrace, Key key) { pc_.TypeAtRetrace(retrace, key.first, key.second); }
  // Only the angle is kept for the other retraces, to spare memory on long runs.
  void KeepPicturesOf(std::vector<uint64_t> retraces) { picturesOf_ = std::move(retraces); }

  int Run() { return pc_.Run(RotdemoProgram); }

  const std::map<uint64_t, RetraceSeen>& seen() const { return seen_; }
  const Picture& source() const { return source_; }

  // Frame n as the program should draw it: cleared, turned by the phase's renderer at
  // n mod 360, with the phase's caption, drawn in a buffer of the test's own after the run.
  Picture Reference(const Phase& phase, uint16_t angle, bool withCaption = true) {
    if (referenceBuffer_ == FarPtr{}) {
      referenceBuffer_ = GetMem(kScreenBufferBytes);
      referenceSource_ = GetMem(kSourceImageBytes);
      std::copy(source_.begin(), source_.end(), MemoryAt(referenceSource_, kSourceImageBytes));
    }
    ScreenBuffer = referenceBuffer_;
    SourceImage = referenceSource_;
    SetDrawTarget(referenceBuffer_);
    ClearBuffer(referenceBuffer_, 0);
    CurrentAngle = angle;
    phase.render();
    if (withCaption) DrawText(-1, 191, Cp437(phase.caption), CaptionColour);
    const uint8_t* bytes = MemoryAt(referenceBuffer_, kScreenBufferBytes);
    return Picture(bytes, bytes + kScreenBufferBytes);
  }

 private:
  void Record(uint64_t retrace) {
    if (retrace == 1) {
      const uint8_t* source = MemoryAt(SourceImage, kSourceImageBytes);
      source_.assign(source, source + kSourceImageBytes);
    }
    RetraceSeen& seen = seen_[retrace];
    seen.angle = CurrentAngle;
    seen.mode = pc_.machine().videoBios().CurrentMode();
    if (picturesOf_.empty() ||
        std::find(picturesOf_.begin(), picturesOf_.end(), retrace) != picturesOf_.end()) {
      const uint8_t* buffer = MemoryAt(ScreenBuffer, kScreenBufferBytes);
      seen.screenBuffer.assign(buffer, buffer + kScreenBufferBytes);
      seen.screen = pc_.GraphicsScreen();
    }
  }

  TestMachine pc_;
  std::vector<uint64_t> picturesOf_;
  std::map<uint64_t, RetraceSeen> seen_;
  Picture source_;
  FarPtr referenceBuffer_{};
  FarPtr referenceSource_{};
};

// With virtual timing a frame costs no time, so frame n is drawn just before retrace n + 1
// and presented just after it.
struct SequenceCase {
  const char* name;
  std::vector<Key> typedBeforeStart;
  std::vector<std::pair<uint64_t, Key>> typedAtRetrace;
  std::vector<int> phaseOfFrame;  // 0, 1, 2 for every frame of the run
  std::vector<Key> leftWaiting;
};

const SequenceCase kSequences[] = {
    {"KeyWaitingBeforePhase1GivesItExactlyOneFrame",
     {kKeyA},
     {{3, kKeyB}, {6, kF1}},
     {0, 1, 1, 2, 2, 2},
     {kF1}},
    {"TwoKeysTypedInPhase1EndPhase2AfterOneFrame",
     {},
     {{3, kKeyA}, {3, kUpArrow}, {7, kF1}},
     {0, 0, 0, 1, 2, 2, 2},
     {kF1}},
    {"EachPhaseRunsUntilItsKeyAndTheAngleCarriesOver",
     {},
     {{31, kKeyA}, {62, kUpArrow}, {66, kKeyB}},
     [] {
       std::vector<int> phases(31, 0);
       phases.resize(62, 1);
       phases.resize(66, 2);
       return phases;
     }(),
     {kKeyB}},
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class DemoSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(DemoSequenceTest, ShowsEveryFrameAtItsAngleWithItsPhasesRenderer) {
  const SequenceCase& c = GetParam();
  DemoRun run;
  for (const Key& key : c.typedBeforeStart) run.TypeBeforeStart(key);
  for (const auto& [retrace, key] : c.typedAtRetrace) run.TypeAt(retrace, key);
  const uint32_t freeAtStart = run.pc().machine().heap().FreeTotal();

  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(run.pc().machine().heap().FreeTotal(), freeAtStart) << "both buffers released";
  EXPECT_EQ(run.pc().machine().videoBios().CurrentMode(), 0x03);
  EXPECT_EQ(run.pc().machine().keyboardBios().Waiting(), c.leftWaiting);

  const std::size_t frames = c.phaseOfFrame.size();
  ASSERT_EQ(run.seen().size(), frames) << "one retrace per frame";
  for (std::size_t n = 0; n < frames; ++n) {
    const RetraceSeen& seen = run.seen().at(n + 1);
    EXPECT_EQ(seen.mode, 0x13) << "frame " << n;
    EXPECT_EQ(seen.angle, (n + 1) % 360) << "frame " << n;
    const Phase& phase = kPhases[c.phaseOfFrame[n]];
    EXPECT_TRUE(seen.screenBuffer == run.Reference(phase, static_cast<uint16_t>(n % 360)))
        << "frame " << n << " is not the phase " << c.phaseOfFrame[n] + 1 << " frame";
    if (n > 0) {
      EXPECT_TRUE(seen.screen == run.seen().at(n).screenBuffer)
          << "frame " << n - 1 << " was not presented after retrace " << n;
    }
  }
  // The comparisons mean something only if a picture was loaded.
  EXPECT_GT(std::count(run.source().begin(), run.source().end(), run.source().front()), 0);
  EXPECT_NE(std::count(run.source().begin(), run.source().end(), run.source().front()),
            static_cast<long>(kSourceImageBytes));
}

INSTANTIATE_TEST_SUITE_P(Keys, DemoSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DemoTest, TheAngleWrapsFrom359To0WithinAPhase) {
  DemoRun run;
  run.TypeAt(362, kKeyA);
  run.TypeAt(363, kKeyB);
  run.TypeAt(364, kF1);
  run.KeepPicturesOf({360, 361});
  ASSERT_EQ(run.Run(), 0);
  ASSERT_EQ(run.seen().size(), 364u);
  for (const auto& [retrace, seen] : run.seen()) {
    EXPECT_EQ(seen.angle, retrace % 360) << "retrace " << retrace;
  }
  EXPECT_TRUE(run.seen().at(360).screenBuffer == run.Reference(kPhases[0], 359));
  EXPECT_TRUE(run.seen().at(361).screenBuffer == run.Reference(kPhases[0], 0));
}

// The caption is all that a frame holds beyond the turned picture: centred, rows 191 to 198.
TEST(DemoTest, CaptionsAreCentredOnRows191To198) {
  DemoRun run;
  run.TypeBeforeStart(kKeyA);
  run.TypeBeforeStart(kKeyB);
  run.TypeAt(3, kF1);
  ASSERT_EQ(run.Run(), 0);
  for (int phase = 0; phase < 3; ++phase) {
    const Phase& p = kPhases[phase];
    const Picture drawn = run.seen().at(phase + 1).screenBuffer;
    const Picture pictureOnly = run.Reference(p, static_cast<uint16_t>(phase), false);
    const int right = p.captionLeft + 8 * static_cast<int>(Cp437(p.caption).size());
    int differences = 0;
    for (uint32_t i = 0; i < kScreenBufferBytes; ++i) {
      if (drawn[i] == pictureOnly[i]) continue;
      ++differences;
      const int column = static_cast<int>(i % 320);
      const int row = static_cast<int>(i / 320);
      EXPECT_TRUE(row >= 191 && row <= 198 && column >= p.captionLeft && column < right)
          << p.caption << ": pixel " << column << "," << row;
    }
    EXPECT_GT(differences, 0) << p.caption;
  }
}

struct MemoryCase {
  uint32_t freeBytes;
  std::string output;
};

TEST(DemoTest, TooLittleFreeMemoryEndsWithTheMessageAndExitCode8) {
  const MemoryCase cases[] = {
      {73'999,
       "Pas assez de m\x82moire libre pour cr\x82"
       "e un double buffer !\r\n"
       "(manque 1 octets)\r\n"},
      {0,
       "Pas assez de m\x82moire libre pour cr\x82"
       "e un double buffer !\r\n"
       "(manque 74000 octets)\r\n"},
  };
  for (const MemoryCase& c : cases) {
    TestMachine pc(DemoConfig(c.freeBytes));
    PokeByte(kTextScreen, 'X');  // the text mode set clears it
    EXPECT_EQ(pc.Run(RotdemoProgram), 8) << c.freeBytes;
    EXPECT_EQ(pc.standardOutput(), c.output) << c.freeBytes;
    EXPECT_EQ(pc.TextRow(0), std::string(80, ' ')) << c.freeBytes;
    EXPECT_EQ(pc.machine().heap().FreeTotal(), c.freeBytes) << "nothing allocated";
    EXPECT_EQ(pc.machine().Retraces(), 0u) << "no frame shown";
  }
}

// Exactly 74,000 bytes pass the check, and the two buffers take all of it: the byte reader
// then finds none for its own buffer, and loading the picture ends with its memory report.
TEST(DemoTest, ExactlyEnoughMemoryPassesTheCheckAndLeavesNoneForTheReader) {
  TestMachine pc(DemoConfig(74'000));
  EXPECT_EQ(pc.Run(RotdemoProgram), 1);
  EXPECT_EQ(pc.standardOutput(), "");
  EXPECT_EQ(pc.machine().heap().FreeTotal(), 0u) << "both buffers allocated and kept";
  EXPECT_EQ(pc.TextRow(1).substr(0, 30), Cp437("└> Mémoire libre insuffisante."));
  EXPECT_EQ(pc.TextRow(2).substr(0, 19), "(manque:256 octets)");
  EXPECT_EQ(pc.machine().Retraces(), 0u) << "no frame shown";
}

}  // namespace
