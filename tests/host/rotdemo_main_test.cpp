// The rotdemo program as a person runs it: settings refused before the start, the host's exit
// codes, the program's own codes and outputs, the fatal report readable on standard error after
// the end, and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "tests/support/rotdemo_process.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Finished {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the rotdemo binary as a process of its own, with a temporary folder for its files.
class ProgramRunner {
 public:
  ProgramRunner() {
    char pattern[] = "/tmp/rotdemo_main_test_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~ProgramRunner() { fs::remove_all(folder_); }
  const fs::path& folder() const { return folder_; }

  // Runs the rotdemo binary in directory with only these variables (and the sanitizers' options).
  Finished Run(const fs::path& directory, const std::map<std::string, std::string>& variables) {
    const ProcessRun run = RunRotdemoProcess(
        directory, RotdemoEnvironment(variables, InheritedEnvironment::kSanitizerOptionsOnly));
    return {run.exitCode, run.standardOutput, run.standardError};
  }

 private:
  fs::path folder_;
};

const fs::path kAssets = fs::path(ROTDEMO_SOURCE_DIR) / "assets";

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(RotdemoMainTest, RefusedSettingsStopBeforeTheProgramWithOneLine) {
  ProgramRunner run;
  struct RefusalCase {
    std::map<std::string, std::string> variables;
    int exitCode;
    const char* said;
  };
  const fs::path blocker = run.folder() / "blocker";
  std::ofstream(blocker) << "x";
  fs::create_directory(run.folder() / "sub.gif");
  const RefusalCase cases[] = {
      {{{"ROTDEMO_TIMING", "fast"}}, kExitBadSetting, "ROTDEMO_TIMING"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_KEYS", "1:Foo"}}, kExitBadSetting, "Foo"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", blocker.string()}},
       kExitBadSetting,
       "capture folder"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", (blocker / "frames").string()}},
       kExitCannotWrite,
       "capture folder"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", (blocker / "dump.json").string()}},
       kExitCannotWrite,
       "dump"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", (blocker / "run.gif").string()}},
       kExitCannotWrite,
       "recording"},
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", run.folder().string() + "/sub.gif"}},
       kExitBadSetting,
       "recording"},

      {{{"ROTDEMO_DISPLAY", "window"}, {"SDL_VIDEODRIVER", "x11"}},
       kExitNoDisplay,
       "ROTDEMO_DISPLAY=headless"},
      // No DISPLAY at all: SDL would fall back to a driver that shows nothing.
      {{{"ROTDEMO_DISPLAY", "window"}, {"XDG_RUNTIME_DIR", run.folder().string()}},
       kExitNoDisplay,
       "ROTDEMO_DISPLAY=headless"},
      // Nor a Wayland compositor's folder: libwayland would say so in a line of its own.
      {{{"ROTDEMO_DISPLAY", "window"}}, kExitNoDisplay, "ROTDEMO_DISPLAY=headless"},
  };
  for (const RefusalCase& c : cases) {
    const Finished finished = run.Run(kAssets, c.variables);
    EXPECT_EQ(finished.exitCode, c.exitCode) << finished.errors;
    EXPECT_EQ(LineCount(finished.errors), 1) << finished.errors;
    EXPECT_NE(finished.errors.find(c.said), std::string::npos) << finished.errors;
    EXPECT_EQ(finished.output, "");
  }
}

TEST(RotdemoMainTest, UnknownVariableIsAWarningAndTheRunGoesOn) {
  ProgramRunner run;
  const Finished finished = run.Run(
      kAssets,
      {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_KYES", "1"}, {"ROTDEMO_FREE_MEMORY", "0"}});
  EXPECT_EQ(finished.exitCode, 8);
  EXPECT_EQ(LineCount(finished.errors), 1) << finished.errors;
  EXPECT_NE(finished.errors.find("ROTDEMO_KYES"), std::string::npos) << finished.errors;
}

TEST(RotdemoMainTest, ProgramOutputReachesStandardOutputWithHostLineEnds) {
  ProgramRunner run;
  const Finished finished =
      run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_FREE_MEMORY", "0"}});
  EXPECT_EQ(finished.exitCode, 8);
  EXPECT_EQ(LineCount(finished.output), 2) << finished.output;
  EXPECT_EQ(finished.output.find('\r'), std::string::npos);
  EXPECT_EQ(finished.errors, "");  // the text screen is blank: nothing to show
}

TEST(RotdemoMainTest, FatalReportStaysReadableOnStandardErrorAsTheDumpShowsIt) {
  ProgramRunner run;
  const fs::path empty = run.folder() / "empty";
  fs::create_directory(empty);
  const fs::path dumpFile = run.folder() / "dump.json";
  const Finished finished =
      run.Run(empty, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", dumpFile.string()}});
  EXPECT_EQ(finished.exitCode, 2);  // DOS: file not found
  const json dump = json::parse(ReadFile(dumpFile));
  EXPECT_EQ(dump["exit_code"], 2);
  EXPECT_EQ(dump["video_mode"], 3);
  std::vector<std::string> rows;
  for (const auto& row : dump["text_rows"]) {
    std::string text = row.get<std::string>();
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  ASSERT_FALSE(rows.empty());
  std::string expected;
  for (const std::string& row : rows) expected += row + "\n";
  EXPECT_EQ(finished.errors, expected);
}

TEST(RotdemoMainTest, HeadlessRunWithoutKeysIsStoppedAtRetrace1000) {
  ProgramRunner run;
  const fs::path dumpFile = run.folder() / "dump.json";
  const Finished finished =
      run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", dumpFile.string()}});
  EXPECT_EQ(finished.exitCode, kExitIdleStop);
  EXPECT_EQ(LineCount(finished.errors), 1) << finished.errors;
  EXPECT_NE(finished.errors.find("retrace 1000"), std::string::npos) << finished.errors;
  const json dump = json::parse(ReadFile(dumpFile));
  EXPECT_EQ(dump["exit_code"], kExitIdleStop);
  EXPECT_EQ(dump["retraces"], 1000);
}

TEST(RotdemoMainTest, ScriptedRunEndsNormallyWithCapturesOfEveryGraphicsRetrace) {
  ProgramRunner run;
  const fs::path frames = run.folder() / "frames";
  const fs::path dumpFile = run.folder() / "dump.json";
  const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                              {"ROTDEMO_KEYS", "1,2,40"},
                                              {"ROTDEMO_RECORD", frames.string()},
                                              {"ROTDEMO_DUMP", dumpFile.string()}});
  EXPECT_EQ(finished.exitCode, 0) << finished.errors;
  EXPECT_EQ(finished.errors, "");
  const json dump = json::parse(ReadFile(dumpFile));
  EXPECT_EQ(dump["exit_code"], 0);
  const int retraces = dump["retraces"];
  int captures = 0;
  for (const auto& entry : fs::directory_iterator(frames)) {
    EXPECT_EQ(entry.path().extension(), ".png");
    ++captures;
  }
  EXPECT_GT(captures, 0);
  EXPECT_LE(captures, retraces);
  EXPECT_TRUE(fs::exists(frames / "000040.png"));
}

// The captures of a run, file name to bytes.
std::map<std::string, std::string> Captures(const fs::path& folder) {
  std::map<std::string, std::string> captures;
  for (const auto& entry : fs::directory_iterator(folder)) {
    captures[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return captures;
}

TEST(RotdemoMainTest, TwoHeadlessRunsOnTheDefaultProcessorGiveTheSameCaptures) {
  ProgramRunner run;
  std::vector<std::map<std::string, std::string>> seen;
  for (const char* name : {"first", "second"}) {
    const fs::path frames = run.folder() / name;
    const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                                {"ROTDEMO_KEYS", "150,190,230"},
                                                {"ROTDEMO_RECORD", frames.string()}});
    ASSERT_EQ(finished.exitCode, 0) << finished.errors;
    seen.push_back(Captures(frames));
  }
  EXPECT_GE(seen[0].size(), 230u);  // the frame under way when the last key comes is shown
  EXPECT_TRUE(seen[0] == seen[1]) << "the runs' captures differ";
  // The i386DX takes many retraces over one frame of the first phase.
  EXPECT_EQ(seen[0]["000100.png"], seen[0]["000101.png"]);
}

// The dump says what each phase cost: its rate, and its cycles split by operation.
TEST(RotdemoMainTest, TheDumpSaysWhereEachPhasesCyclesWentAndAHeadlessRunSaysNothingOfIt) {
  ProgramRunner run;
  const fs::path dumpFile = run.folder() / "dump.json";
  const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                              {"ROTDEMO_KEYS", "1400,2100,2800"},
                                              {"ROTDEMO_DUMP", dumpFile.string()}});
  ASSERT_EQ(finished.exitCode, 0) << finished.errors;
  EXPECT_EQ(finished.errors, "");
  const json dump = json::parse(ReadFile(dumpFile));
  const json& phases = dump.at("phases");
  ASSERT_EQ(phases.size(), 3u);
  const char* captions[] = {"sans table précalculée", "AVEC table", "table + optimisation"};
  const double rates[] = {1.30, 5.01, 7.01};
  for (std::size_t i = 0; i < 3; ++i) {
    const json& phase = phases[i];
    EXPECT_EQ(phase.at("caption"), captions[i]);
    EXPECT_DOUBLE_EQ(phase.at("frames_per_second").get<double>(), rates[i]);
    EXPECT_GT(phase.at("last_retrace").get<uint64_t>(), phase.at("first_retrace").get<uint64_t>());
    EXPECT_GT(phase.at("frames").get<uint64_t>(), 1u);
    uint64_t parts = 0;
    for (const auto& [name, cycles] : phase.at("cycles_by_operation").items()) {
      parts += cycles.get<uint64_t>();
    }
    EXPECT_EQ(parts, phase.at("cycles").get<uint64_t>()) << captions[i];
  }
  const auto trig = [](const json& phase) {
    return phase.at("cycles_by_operation").at("FSIN").get<uint64_t>() +
           phase.at("cycles_by_operation").at("FCOS").get<uint64_t>();
  };
  EXPECT_GT(2 * trig(phases[0]), phases[0].at("cycles").get<uint64_t>());
  EXPECT_EQ(trig(phases[2]), 0u);
}

// A person who watched the phases in a window reads at the end what each cost.
TEST(RotdemoMainTest, AWindowRunEndsWithWhatEachPhaseCostOnStandardError) {
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ProgramRunner run;
  const char* asan = std::getenv("ASAN_OPTIONS");
  const Finished finished =
      run.Run(kAssets, {{"DISPLAY", server.display()},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"SDL_RENDER_DRIVER", "software"},
                        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"},
                        {"ROTDEMO_TIMING", "virtual"},
                        {"ROTDEMO_KEYS", "200,260,320"}});
  ASSERT_EQ(finished.exitCode, 0) << finished.errors;
  const std::string heading = "What each phase cost on the i386DX-33 + i387DX, a frame:\n";
  const std::size_t at = finished.errors.find(heading);
  ASSERT_NE(at, std::string::npos) << finished.errors;
  std::istringstream lines(finished.errors.substr(at + heading.size()));
  const char* starts[] = {"  sans table précalculée: 1.30 frames/s, ",
                          "  AVEC table: 5.01 frames/s, ",
                          "  table + optimisation: 7.01 frames/s, "};
  for (const char* start : starts) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << finished.errors;
    EXPECT_TRUE(line.starts_with(start)) << line;
    EXPECT_NE(line.find(" cycles: "), std::string::npos) << line;
  }
  EXPECT_NE(finished.errors.find("FSIN"), std::string::npos) << finished.errors;
}

TEST(RotdemoMainTest, HostProcessorInVirtualTimingShowsANewFrameAtEveryRetrace) {
  ProgramRunner run;
  const fs::path frames = run.folder() / "frames";
  const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                              {"ROTDEMO_CPU", "host"},
                                              {"ROTDEMO_KEYS", "20,40,60"},
                                              {"ROTDEMO_RECORD", frames.string()}});
  ASSERT_EQ(finished.exitCode, 0) << finished.errors;
  const auto captures = Captures(frames);
  ASSERT_EQ(captures.size(), 60u);
  for (auto previous = std::next(captures.begin()), next = std::next(previous);
       next != captures.end(); ++previous, ++next) {
    EXPECT_NE(previous->second, next->second) << next->first << " repeats the frame before";
  }
}

}  // namespace
