// ROTDEMO_DISPLAY=terminal as a person meets it, on a pseudo-terminal: the picture in colour,
// the keys that end the phases, Ctrl+C, a resize, the terminal given back as it was found, and
// the refusals without a terminal or in one too small.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "host/core/exit_codes.h"
#include "tests/support/pty_process.h"
#include "tests/support/rotdemo_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kAssets = fs::path(ROTDEMO_SOURCE_DIR) / "assets";

// The three phases' captions as the status line shows them.
constexpr char kFirstPhase[] = "sans table précalculée";
constexpr char kSecondPhase[] = "AVEC table";
constexpr char kThirdPhase[] = "table + optimisation";

constexpr char kLeaveAlternateScreen[] = "\x1b[?1049l\x1b[23;0t";  // and the title given back
constexpr char kShowCursor[] = "\x1b[?25h";

// The host model in virtual timing: the phases as fast as the host goes, which changes nothing
// that the terminal shows but the rate.
std::vector<std::string> TerminalRun(const ProcessSettings& more = {}) {
  ProcessSettings settings{{"ROTDEMO_DISPLAY", "terminal"},
                           {"ROTDEMO_CPU", "host"},
                           {"ROTDEMO_TIMING", "virtual"},
                           {"TERM", "xterm-256color"},
                           {"COLORTERM", "truecolor"}};
  for (const auto& [name, value] : more) settings[name] = value;
  return RotdemoEnvironment(settings, InheritedEnvironment::kSanitizerOptionsOnly);
}

// What the program wrote after it gave the terminal back: it must have given it back.
std::string AfterTheTerminalIsGivenBack(const std::string& output) {
  const std::size_t at = output.rfind(kLeaveAlternateScreen);
  if (at == std::string::npos) return "(the alternate screen was never left)";
  return output.substr(at + std::string(kLeaveAlternateScreen).size());
}

void ExpectTerminalGivenBack(const PtyProcess& run) {
  EXPECT_TRUE(SameTerminalSettings(run.Settings(), run.StartSettings()));
  const std::string& output = run.Output();
  const std::size_t left = output.rfind(kLeaveAlternateScreen);
  ASSERT_NE(left, std::string::npos);
  // The cursor shown and the colours reset on the way out, and nothing drawn after.
  EXPECT_NE(output.rfind(kShowCursor), std::string::npos);
  EXPECT_GT(output.rfind(kShowCursor) + 20, left);
  EXPECT_EQ(output.find("\x1b[", left + std::string(kLeaveAlternateScreen).size()),
            std::string::npos);
}

TEST(TerminalDisplayTest, ThreeKeysEndTheThreePhasesAndTheTerminalIsAsItWas) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  std::size_t at = run.WaitFor(kFirstPhase);
  ASSERT_NE(at, std::string::npos) << run.Output().substr(0, 2000);
  run.Type("a");
  at = run.WaitFor(kSecondPhase, at);
  ASSERT_NE(at, std::string::npos);
  run.Type("\x1b[A");  // an arrow key is a key too
  at = run.WaitFor(kThirdPhase, at);
  ASSERT_NE(at, std::string::npos);
  run.Type("c");
  EXPECT_EQ(run.Wait(), 0);
  ExpectTerminalGivenBack(run);
  // Only the phases' costs, after the terminal is given back, where they stay readable.
  const std::string after = AfterTheTerminalIsGivenBack(run.Output());
  EXPECT_TRUE(after.starts_with("What each phase cost on the host processor, a frame:\r\n"))
      << after;
  for (const char* caption : {"sans table pr\xC3\xA9"
                              "calcul\xC3\xA9"
                              "e: ",
                              "AVEC table: ", "table + optimisation: "}) {
    EXPECT_NE(after.find(caption), std::string::npos) << caption;
  }
}

TEST(TerminalDisplayTest, ThePictureIsDrawnInColouredBlockCells) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  const std::size_t at = run.WaitFor(kFirstPhase);
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(run.WaitFor("\x1b[?2026l", at), std::string::npos);  // a whole frame after it
  const std::string frames = run.Output();
  // Cells in 24-bit colour, not all black, and the half blocks and quadrants of the picture.
  const std::regex colour("\x1b\\[(?:[0-9;]*;)?48;2;([0-9]+);([0-9]+);([0-9]+)");
  int coloured = 0;
  for (auto it = std::sregex_iterator(frames.begin(), frames.end(), colour);
       it != std::sregex_iterator(); ++it) {
    if (std::stoi((*it)[1]) + std::stoi((*it)[2]) + std::stoi((*it)[3]) > 0) ++coloured;
  }
  EXPECT_GT(coloured, 100);
  int blocks = 0;
  for (const char* block : {"▀", "▄", "▌", "▐", "▖", "▗", "▘", "▝", "▚", "▞", "▙", "▛", "▜", "▟"}) {
    if (frames.find(block) != std::string::npos) ++blocks;
  }
  EXPECT_GE(blocks, 4);
  // The readout is the terminal's title as well.
  EXPECT_NE(frames.find("\x1b]2;rotdemo"), std::string::npos);
  run.Type("\x03");
  EXPECT_EQ(run.Wait(), kExitInterrupted);
}

TEST(TerminalDisplayTest, CtrlCEndsTheRunWith130AndTheTerminalIsAsItWas) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  ASSERT_NE(run.WaitFor(kFirstPhase), std::string::npos);
  run.Type("\x03");
  EXPECT_EQ(run.Wait(), kExitInterrupted);
  ExpectTerminalGivenBack(run);
  // The stop's line comes after the terminal is given back, where it stays readable, last. Before
  // it, the phases' costs when the first frame was done before the Ctrl+C came (a race of the
  // run's own): their heading and a line a phase, nothing else.
  const std::string after = AfterTheTerminalIsGivenBack(run.Output());
  const std::string stopLine = "rotdemo: interrupted (Ctrl+C)\r\n";
  ASSERT_TRUE(after.ends_with(stopLine)) << after;
  const std::string costs = after.substr(0, after.size() - stopLine.size());
  EXPECT_TRUE(costs.empty() || std::regex_match(costs, std::regex("What each phase cost on the "
                                                                  "host processor, a frame:\r\n"
                                                                  "(  [^\r\n]+\r\n)+")))
      << after;
}

TEST(TerminalDisplayTest, StopSignalsEndTheRunAndTheTerminalIsAsItWas) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    PtyProcess run(kAssets, TerminalRun(), 100, 30);
    ASSERT_NE(run.WaitFor(kFirstPhase), std::string::npos);
    run.Signal(signal);
    EXPECT_EQ(run.Wait(), 128 + signal);
    ExpectTerminalGivenBack(run);
  }
}

// The second stop signal ends the process at once, from its handler: the terminal is given back
// there. The program is held in a write to the terminal (nobody reads it meanwhile) so that the
// first signal cannot end the run before the second comes.
TEST(TerminalDisplayTest, ASecondStopSignalEndsTheProcessAtOnceAndTheTerminalIsAsItWas) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  ASSERT_NE(run.WaitFor(kFirstPhase), std::string::npos);
  ASSERT_TRUE(run.WaitUntilHeldWriting());
  run.Signal(SIGINT);
  ASSERT_TRUE(run.WaitUntilTaken(SIGINT));  // a second one sent before would be merged with it
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), -1);
  EXPECT_EQ(run.EndSignal(), SIGINT);
  EXPECT_TRUE(SameTerminalSettings(run.Settings(), run.StartSettings()));
  EXPECT_NE(run.Output().rfind(kLeaveAlternateScreen), std::string::npos);
}

TEST(TerminalDisplayTest, AFaultOfTheProcessGivesTheTerminalBackBeforeItEnds) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  ASSERT_NE(run.WaitFor(kFirstPhase), std::string::npos);
  run.Signal(SIGSEGV);
  EXPECT_EQ(run.Wait(), -1);
  EXPECT_EQ(run.EndSignal(), SIGSEGV);
  ExpectTerminalGivenBack(run);
}

TEST(TerminalDisplayTest, AResizedTerminalIsDrawnAgainAtItsNewSize) {
  PtyProcess run(kAssets, TerminalRun(), 100, 30);
  const std::size_t at = run.WaitFor(kFirstPhase);
  ASSERT_NE(at, std::string::npos);
  run.Resize(120, 40);
  // Cleared, the status line on the new last row, the picture wider.
  const std::size_t cleared = run.WaitFor("\x1b[2J", at);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_NE(run.WaitFor("\x1b[40;1H", cleared), std::string::npos);
  // 39 rows of a 4:3 picture in cells twice as tall as wide: 104 columns, from column 9.
  EXPECT_NE(run.WaitFor("\x1b[1;9H", cleared), std::string::npos);
  // Too small for the picture, then large enough again.
  run.Resize(20, 5);
  const std::size_t said = run.WaitFor("rotdemo needs at least 32 x 10", cleared);
  ASSERT_NE(said, std::string::npos);
  run.Resize(100, 30);
  EXPECT_NE(run.WaitFor("\x1b[30;1H", said), std::string::npos);
  run.Type("\x03");
  EXPECT_EQ(run.Wait(), kExitInterrupted);
  ExpectTerminalGivenBack(run);
}

// A terminal known to draw pixels, once it tells its cells' pixels, gets the picture as pixels
// over the 4:3 area of cells: sixels, or kitty's graphics (the previous picture deleted first);
// inside tmux, the same terminal gets symbols.
TEST(TerminalDisplayTest, ATerminalThatDrawsPixelsGetsThePictureAsPixelsButNotThroughTmux) {
  const struct {
    ProcessSettings more;
    const char* begins;  // the picture's first bytes, or nullptr for symbols
  } cases[] = {
      // The sixels' raster: 616 pixels wide, 464 high rounded down to six rows.
      {{{"TERM", "foot"}}, "\x1bP0;1;0q\"1;1;616;462"},
      {{{"TERM", "xterm-kitty"}}, "\x1b_Ga=T,f=32,s=616,v=464,c=77,r=29"},
      {{{"TERM", "foot"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, nullptr},
      {{{"TERM", "xterm-kitty"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, nullptr},
  };
  for (const auto& c : cases) {
    PtyProcess run(kAssets, TerminalRun(c.more), 100, 30);
    const std::size_t at = run.WaitFor(kFirstPhase);
    ASSERT_NE(at, std::string::npos);
    run.Resize(100, 30, 800, 480);  // cells of 8 x 16 pixels
    // 29 rows of a 4:3 picture in those cells: 77 columns of 8 pixels, from column 12.
    const std::size_t placed = run.WaitFor("\x1b[1;12H", run.WaitFor("\x1b[2J", at));
    ASSERT_NE(placed, std::string::npos);
    std::size_t drawn = run.WaitFor("\x1b[?2026l", placed);
    ASSERT_NE(drawn, std::string::npos);
    const std::string frame = run.Output().substr(placed, drawn - placed);
    if (c.begins == nullptr) {
      EXPECT_EQ(frame.find("\x1bP"), std::string::npos);
      EXPECT_EQ(frame.find("\x1b_G"), std::string::npos);
      EXPECT_NE(frame.find("▀"), std::string::npos);
    } else {
      EXPECT_TRUE(frame.starts_with(c.begins)) << frame.substr(0, 40);
      EXPECT_NE(frame.find("\x1b\\"), std::string::npos);
      if (c.more.at("TERM") == "xterm-kitty") {
        // The next picture deletes this one before it is placed.
        EXPECT_NE(run.WaitFor("\x1b_Ga=d\x1b\\\x1b[1;12H\x1b_Ga=T", drawn), std::string::npos);
      }
    }
    run.Type("\x03");
    EXPECT_EQ(run.Wait(), kExitInterrupted);
    ExpectTerminalGivenBack(run);
  }
}

TEST(TerminalDisplayTest, AReportIsReadAfterTheTerminalIsGivenBack) {
  const fs::path empty =
      fs::temp_directory_path() / ("rotdemo_terminal_" + std::to_string(getpid()));
  fs::create_directories(empty);
  PtyProcess run(empty, TerminalRun(), 100, 30);
  EXPECT_EQ(run.Wait(), 2);  // DOS's file not found
  fs::remove_all(empty);
  EXPECT_TRUE(SameTerminalSettings(run.Settings(), run.StartSettings()));
  // The program's report, as the text screen shows it (in its colours), after the terminal is
  // given back.
  const std::string after = AfterTheTerminalIsGivenBack(run.Output());
  EXPECT_NE(after.find("Erreur lors de chargement d'une image PCX"), std::string::npos) << after;
}

TEST(TerminalDisplayTest, ATerminalTooSmallIsRefusedWithTheSizeNeeded) {
  PtyProcess run(kAssets, TerminalRun(), 30, 8);
  EXPECT_EQ(run.Wait(), kExitNoDisplay);
  EXPECT_EQ(run.Output(),
            "rotdemo: the terminal is 30 x 8; ROTDEMO_DISPLAY=terminal needs at least 32 x 10\r\n");
  EXPECT_TRUE(SameTerminalSettings(run.Settings(), run.StartSettings()));
}

TEST(TerminalDisplayTest, ATerminalThatCannotPlaceItsCursorIsRefused) {
  for (const char* type : {"dumb", ""}) {
    PtyProcess run(kAssets, TerminalRun({{"TERM", type}}), 100, 30);
    EXPECT_EQ(run.Wait(), kExitNoDisplay);
    EXPECT_NE(run.Output().find("needs a terminal that can place its cursor"), std::string::npos);
    EXPECT_EQ(std::count(run.Output().begin(), run.Output().end(), '\n'), 1);
  }
}

TEST(TerminalDisplayTest, WithoutATerminalTheRunIsRefusedInOneLine) {
  const ProcessRun run = RunRotdemoProcess(kAssets, TerminalRun());
  EXPECT_EQ(run.exitCode, kExitNoDisplay);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
      << run.standardError;
  EXPECT_NE(run.standardError.find("must be a terminal"), std::string::npos);
}

}  // namespace
