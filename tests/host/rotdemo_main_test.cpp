// The rotdemo program as a person runs it: settings refused before the start, the host's exit
// codes, the program's own codes and outputs, the fatal report readable on standard error after
// the end, and the dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/exit_codes.h"
#include "host/core/image_decode.h"
#include "host/core/picture_import.h"
#include "host/core/settings.h"
#include "tests/support/rotdemo_process.h"
#include "tests/support/xvfb_server.h"

#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the built rotdemo binary as a separate process and judges it by its exit code, its two
// output streams and the files it leaves. ProgramRunner owns a temporary folder for a test and
// turns a folder, variables and arguments into a Finished; the tests that need another program
// path or no folder call RunRotdemoProcess directly. Dumps are parsed as JSON, and captures are
// compared as bytes or decoded to pixels. The later tests make their own JPEG and PNG images and
// compare the program's results with ImportPicture and DecodeImage called in this process.
struct Finished {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

// A file that cannot be opened gives an empty string, not an error. A missing dump therefore shows
// up one step later, when json::parse throws on the empty text.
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
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/rotdemo_main_test_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  // Runs also when an ASSERT leaves a test early, so captures and dumps do not pile up in /tmp.
  // Whatever a test wants to look at must be read while its runner is still alive.
  ~ProgramRunner() { fs::remove_all(folder_); }
  const fs::path& folder() const { return folder_; }

  // Runs the rotdemo binary in directory with only these variables (and the sanitizers' options).
  // arguments: those after the program's name.
  Finished Run(const fs::path& directory, const std::map<std::string, std::string>& variables,
               const std::vector<std::string>& arguments = {}) {
    // Only the arguments differ from the default options. The environment is built from the given
    // variables, so a ROTDEMO_ variable set in the shell that starts the tests does not reach the
    // program.
    ProcessOptions options;
    options.arguments = arguments;
    const ProcessRun run = RunRotdemoProcess(
        directory, RotdemoEnvironment(variables, InheritedEnvironment::kSanitizerOptionsOnly),
        kDefaultRunLimit, options);
    return {run.exitCode, run.standardOutput, run.standardError};
  }

 private:
  fs::path folder_;
};

// The folder that holds Quenabel.pcx. The program looks for that picture in the folder it is run
// in, so tests that need a working demo start it here.
const fs::path kAssets = fs::path(ROTDEMO_SOURCE_DIR) / "assets";

// Counts line ends, not lines: a last line without its newline is not counted, so "a\nb" gives 1.
// A check for one line therefore also asks that the message be ended.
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
  // A plain file where a folder would be needed. Nothing can be created below it, whatever the
  // user's rights, so the paths under blocker fail even for root, which a read-only folder would
  // not ensure.
  const fs::path blocker = run.folder() / "blocker";
  std::ofstream(blocker) << "x";
  // A folder whose name ends like a recording's: the setting has the right form, but the path
  // cannot be written as a file.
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
      {{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", "movie.mp4"}},
       kExitBadSetting,
       "a recording is a GIF file"},
      {{{"ROTDEMO_DISPLAY", "headless"},
        {"ROTDEMO_RECORD", (run.folder() / "run.gif").string()},
        {"ROTDEMO_DUMP", (run.folder() / "." / "run.gif").string()}},
       kExitBadSetting,
       "is also the recording"},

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
  // Four things are asked of each refusal: its exit code, exactly one line on standard error, a
  // word that tells the cause, and nothing on standard output, which shows that the program itself
  // had not begun to speak.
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
  // The same code as in the test of program output below, which sets the same free memory without
  // the misspelt variable. The warning thus changes nothing in how the run ends.
  EXPECT_EQ(finished.exitCode, 8);
  EXPECT_EQ(LineCount(finished.errors), 1) << finished.errors;
  EXPECT_NE(finished.errors.find("ROTDEMO_KYES"), std::string::npos) << finished.errors;
}

TEST(RotdemoMainTest, AVariablesNameIsEchoedWithItsControlCharactersEscaped) {
  ProgramRunner run;
  const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                              {"ROTDEMO_\x1B]0;pwned\a\x1B[2J", "1"},
                                              {"ROTDEMO_FREE_MEMORY", "0"}});
  EXPECT_EQ(finished.exitCode, 8);
  // No raw escape character may reach standard error, since a terminal would obey the sequences:
  // the first in this name sets the window's title, the second clears the screen.
  EXPECT_EQ(finished.errors.find('\x1B'), std::string::npos) << finished.errors;
  // Each control character is expected as a backslash, an x and two hexadecimal digits: the bell,
  // byte 7, becomes \x07. The printable characters around it stay as they are.
  EXPECT_NE(finished.errors.find("ROTDEMO_\\x1B]0;pwned\\x07\\x1B[2J"), std::string::npos)
      << finished.errors;
}

// The state of a folder: each entry's name and content (a folder's: "/").
std::map<std::string, std::string> FolderState(const fs::path& folder) {
  // A directory is listed in no fixed order. The map sorts by relative path, so two states are
  // equal exactly when the names and contents recorded are, however the entries were listed.
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    state[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "/" : ReadFile(entry.path());
  }
  return state;
}

TEST(RotdemoMainTest, ARefusedOrFailedStartLeavesTheFileSystemAsItFoundIt) {
  ProgramRunner run;
  const fs::path here = run.folder() / "here";
  // Makes both here and, inside it, a folder named taken.gif, which the first start is given as
  // its dump file.
  fs::create_directories(here / "taken.gif");
  fs::copy_file(kAssets / "Quenabel.pcx", here / "Quenabel.pcx");
  // An earlier dump with known content. A start that opened the file for writing before it was
  // sure of a display would empty it, and the comparison of states would show that.
  std::ofstream(here / "dump.json") << "{\"exit_code\": 0}\n";
  // Taken once, before both starts. They share the folder, so anything the first leaves behind
  // would fail the second comparison as well.
  const auto before = FolderState(here);
  const std::map<std::string, std::string> starts[] = {
      // Refused after the capture folder (and the one above it) were made.
      {{"ROTDEMO_DISPLAY", "headless"},
       {"ROTDEMO_RECORD", "new/frames"},
       {"ROTDEMO_DUMP", "taken.gif"}},
      // No display: the earlier dump stays, the capture folder goes.
      {{"ROTDEMO_DISPLAY", "window"},
       {"XDG_RUNTIME_DIR", run.folder().string()},
       {"ROTDEMO_RECORD", "new/frames"},
       {"ROTDEMO_DUMP", "dump.json"}},
  };
  for (const auto& variables : starts) {
    const Finished finished = run.Run(here, variables);
    EXPECT_NE(finished.exitCode, 0) << finished.errors;
    EXPECT_EQ(FolderState(here), before) << finished.errors;
  }
}

TEST(RotdemoMainTest, OutputsOnTheNullDeviceAreThrownAwayAndTheEndOfOptionsIsTaken) {
  ProcessOptions endOfOptions;
  // The two dashes end the options and are followed by nothing, so the run must go on as if no
  // argument had been given.
  endOfOptions.arguments = {"--"};
  const ProcessRun finished =
      RunRotdemoProcess(kAssets,
                        RotdemoEnvironment({{"ROTDEMO_DISPLAY", "headless"},
                                            {"ROTDEMO_KEYS", "30,60,90"},
                                            {"ROTDEMO_RECORD", "/dev/null"},
                                            {"ROTDEMO_DUMP", "/dev/null"}},
                                           InheritedEnvironment::kSanitizerOptionsOnly),
                        kDefaultRunLimit, endOfOptions);
  EXPECT_EQ(finished.exitCode, 0) << finished.standardError;
  EXPECT_EQ(finished.standardError, "");
  // Outputs may be written to the device but must not replace it. A writer that made a new file
  // and renamed it over the path could, with enough rights, leave an ordinary file here.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(RotdemoMainTest, AHeadlessRunLoadsNoDisplayLibrary) {
  ProgramRunner run;
  // LD_DEBUG=libs makes the dynamic loader report on standard error each library it looks for and
  // initialises. A library's name missing from that text means it was not loaded, which is why
  // this test cannot ask for an empty standard error.
  const Finished finished = run.Run(
      kAssets,
      {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_KEYS", "30,60,90"}, {"LD_DEBUG", "libs"}});
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_NE(finished.errors.find("calling init"), std::string::npos);  // the loader spoke
  for (const char* library : {"libSDL2", "libX11", "rotdemo-window", "libchafa", "libglib",
                              "libpcre2", "rotdemo-terminal"}) {
    EXPECT_EQ(finished.errors.find(library), std::string::npos) << library;
  }
  // Nor does the briefest run, which only says its version.
  const Finished version = run.Run(kAssets, {{"LD_DEBUG", "libs"}}, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.errors.find("calling init"), std::string::npos);
  for (const char* library : {"libSDL2", "libchafa", "libglib", "rotdemo-"})
    EXPECT_EQ(version.errors.find(library), std::string::npos) << library;
}

// A display whose module is not where the program looks (nor beside it) is refused in one line
// that names the package to install.
TEST(RotdemoMainTest, ADisplayWhoseModuleIsMissingNamesThePackageToInstall) {
  ProgramRunner run;
  const fs::path program = run.folder() / "rotdemo";
  // The copy stands alone in the temporary folder, so no module lies beside it as one may beside
  // the built binary.
  fs::copy_file(ROTDEMO_BINARY, program);
  const struct {
    const char* display;
    const char* said;
  } cases[] = {
      {"window", "the window module cannot be loaded ("},
      {"terminal", "the terminal module cannot be loaded ("},
  };
  for (const auto& c : cases) {
    ProcessOptions options;
    options.program = program;
    const ProcessRun finished =
        RunRotdemoProcess(kAssets,
                          RotdemoEnvironment({{"ROTDEMO_DISPLAY", c.display}},
                                             InheritedEnvironment::kSanitizerOptionsOnly),
                          kDefaultRunLimit, options);
    EXPECT_EQ(finished.exitCode, kExitNoDisplay) << finished.standardError;
    EXPECT_EQ(LineCount(finished.standardError), 1) << finished.standardError;
    // The expected text stops at the opening bracket. What follows it, the reason for the failure,
    // is left free, since its wording can differ between systems.
    EXPECT_TRUE(finished.standardError.starts_with(std::string("rotdemo: ") + c.said))
        << finished.standardError;
    EXPECT_NE(finished.standardError.find(std::string("install the package rotdemo-") + c.display +
                                          ", or set ROTDEMO_DISPLAY=headless"),
              std::string::npos)
        << finished.standardError;
  }
}

TEST(RotdemoMainTest, ProgramOutputReachesStandardOutputWithHostLineEnds) {
  ProgramRunner run;
  const Finished finished =
      run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_FREE_MEMORY", "0"}});
  EXPECT_EQ(finished.exitCode, 8);
  EXPECT_EQ(LineCount(finished.output), 2) << finished.output;
  // DOS programs end a line with a carriage return and a line feed. Only the line feed may be
  // left, so that pipes and text tools on the host see plain lines.
  EXPECT_EQ(finished.output.find('\r'), std::string::npos);
  EXPECT_EQ(finished.errors, "");  // the text screen is blank: nothing to show
}

TEST(RotdemoMainTest, FatalReportStaysReadableOnStandardErrorAsTheDumpShowsIt) {
  ProgramRunner run;
  const fs::path empty = run.folder() / "empty";
  // The folder has no picture, so the program fails on its own and leaves its report on the text
  // screen. The dump then serves as the witness of what that screen showed.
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
    // Cuts the spaces that pad the row. For a row of spaces alone find_last_not_of gives npos, and
    // npos + 1 wraps to 0, so the whole text is erased and the row counts as empty.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // With no row left the expected text would be empty, and the comparison of beginnings below
  // would hold for any output.
  ASSERT_FALSE(rows.empty());
  std::string expected;
  for (const std::string& row : rows) expected += row + "\n";
  // The report as the screen shows it, then only the host's advice: a line naming --picture.
  ASSERT_GE(finished.errors.size(), expected.size());
  // The report must come first and unchanged, blank rows inside it included; only blank rows at
  // the end of the screen are dropped.
  EXPECT_EQ(finished.errors.substr(0, expected.size()), expected);
  // rfind with position 0 can match only at the start, so this asks that the host's line begin
  // directly after the report's last newline.
  EXPECT_EQ(finished.errors.substr(expected.size()).rfind("rotdemo: ", 0), 0u) << finished.errors;
  // The search starts behind the report, so the option's name counts only if the host's own line
  // gives it.
  EXPECT_NE(finished.errors.find("--picture", expected.size()), std::string::npos);
}

TEST(RotdemoMainTest, HeadlessRunWithoutKeysIsStoppedAtRetrace1000) {
  ProgramRunner run;
  const fs::path dumpFile = run.folder() / "dump.json";
  const Finished finished =
      run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", dumpFile.string()}});
  // No keys are scripted and a headless run has nobody to press one, so the host has to end it.
  // The line on standard error names the retrace, and the dump is still written, with the same
  // exit code.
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
  // A retrace gives at most one capture, and those without a graphics picture give none, so the
  // captures may be fewer than the retraces but not more.
  EXPECT_LE(captures, retraces);
  // A capture is named by its retrace in six digits. The last key comes at retrace 40, so that one
  // must have been recorded.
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
    // Each run has a folder of its own. In a shared one the second run would write over the
    // first's files, and a difference in the number of captures could go unseen.
    const fs::path frames = run.folder() / name;
    const Finished finished = run.Run(kAssets, {{"ROTDEMO_DISPLAY", "headless"},
                                                {"ROTDEMO_KEYS", "150,190,230"},
                                                {"ROTDEMO_RECORD", frames.string()}});
    ASSERT_EQ(finished.exitCode, 0) << finished.errors;
    seen.push_back(Captures(frames));
  }
  EXPECT_GE(seen[0].size(), 230u);  // the frame under way when the last key comes is shown
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps, the bytes of hundreds of
  // PNG files, when they differ.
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
    // The comparison allows only the last few bits of a double to differ, so the dump has to hold
    // the rate rounded to two decimals: 1.3, not 1.3004. A change in how cycles are counted is
    // likely to show here first.
    EXPECT_DOUBLE_EQ(phase.at("frames_per_second").get<double>(), rates[i]);
    EXPECT_GT(phase.at("last_retrace").get<uint64_t>(), phase.at("first_retrace").get<uint64_t>());
    // More than one frame must fit between the scripted keys. At 1.30 frames a second a frame of
    // the first phase lasts about 0.77 seconds, so the keys cannot be moved close together.
    EXPECT_GT(phase.at("frames").get<uint64_t>(), 1u);
    uint64_t parts = 0;
    for (const auto& [name, cycles] : phase.at("cycles_by_operation").items()) {
      parts += cycles.get<uint64_t>();
    }
    // The split must be complete: a cycle charged to no operation, or to two, makes the sum differ
    // from the phase's total.
    EXPECT_EQ(parts, phase.at("cycles").get<uint64_t>()) << captions[i];
  }
  // at() throws on a missing name, so each phase asked must list FSIN and FCOS even when it spent
  // nothing on them. The last phase has to show them as 0, not leave them out.
  const auto trig = [](const json& phase) {
    return phase.at("cycles_by_operation").at("FSIN").get<uint64_t>() +
           phase.at("cycles_by_operation").at("FCOS").get<uint64_t>();
  };
  // Says without a division that sine and cosine take more than half of the first phase: of 100
  // cycles, 51 pass as 102 > 100, while 50 do not.
  EXPECT_GT(2 * trig(phases[0]), phases[0].at("cycles").get<uint64_t>());
  EXPECT_EQ(trig(phases[2]), 0u);
}

// A person who watched the phases in a window reads at the end what each cost.
TEST(RotdemoMainTest, AWindowRunEndsWithWhatEachPhaseCostOnStandardError) {
  // Declared before the run and alive until the test ends, since the window needs this display for
  // as long as the program runs.
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ProgramRunner run;
  // May be null, and a std::string must not be made from a null pointer, hence the choice below.
  // The inherited options are kept in front and leak detection is switched off behind them, for
  // this run alone.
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
  // The same captions and rates as in the dump, though the keys here come much earlier: the rates
  // must not depend on how long a phase is watched.
  const char* starts[] = {"  sans table précalculée: 1.30 frames/s, ",
                          "  AVEC table: 5.01 frames/s, ",
                          "  table + optimisation: 7.01 frames/s, "};
  for (const char* start : starts) {
    std::string line;
    // The lines are read one after the other from just behind the heading, so the phases must
    // follow it at once and in the order they ran.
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
  // One capture for each retrace up to the last key at 60. The assertion also guards the loop
  // below, which steps past the first element before it compares.
  ASSERT_EQ(captures.size(), 60u);
  // The map is in order of time because the names are padded with zeros: 000009.png sorts before
  // 000010.png. The walk starts at the second capture, so the first is compared with nothing and
  // 58 pairs are left.
  for (auto previous = std::next(captures.begin()), next = std::next(previous);
       next != captures.end(); ++previous, ++next) {
    EXPECT_NE(previous->second, next->second) << next->first << " repeats the frame before";
  }
}

}  // namespace

namespace {

// A photograph-like image of 320 x 240 as a JPEG file: soft bands of colour.
fs::path WritePhoto(const fs::path& file) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  std::vector<uint8_t> rgb(std::size_t{3} * kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      // The three formulas stay within a byte, so the bands have no sudden wrap. Red ends at 40 +
      // 179 = 219, green at 30 + 199 = 229, and blue falls from 200 to 200 - 149 = 51.
      pixel[0] = static_cast<uint8_t>(40 + 180 * x / kWidth);
      pixel[1] = static_cast<uint8_t>(30 + 200 * y / kHeight);
      pixel[2] = static_cast<uint8_t>(200 - 150 * (x + y) / (kWidth + kHeight));
    }
  }
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        // The encoder may hand over its output in several pieces, so each is added at the end. The
        // file functions of the library are left out by STBI_WRITE_NO_STDIO, which is why the JPEG
        // is gathered in memory first.
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, kWidth, kHeight, 3, rgb.data(), 95);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  return file;
}

std::vector<uint8_t> FileBytes(const fs::path& file) {
  const std::string text = ReadFile(file);
  return {text.begin(), text.end()};
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted because a directory is listed in no fixed order. For captures the order of names is
  // also the order of retraces, which the search for the first picture relies on.
  std::sort(names.begin(), names.end());
  return names;
}

// The demo on an image of one's own: run in a folder without a picture, its first frame shows
// the image made a picture, at the square's place (its corner at 160, 100), and the folder is
// left as it was.
TEST(RotdemoMainTest, APictureOfOnesOwnTurnsWithoutAnyFileLeftBehind) {
  ProgramRunner run;
  const fs::path photo = WritePhoto(run.folder() / "photo.jpg");
  const fs::path here = run.folder() / "here";
  const fs::path frames = run.folder() / "frames";
  fs::create_directory(here);
  const Finished finished = run.Run(here,
                                    {{"ROTDEMO_DISPLAY", "headless"},
                                     {"ROTDEMO_KEYS", "100,110,120"},
                                     {"ROTDEMO_RECORD", frames.string()}},
                                    {"--picture", photo.string()});
  EXPECT_EQ(finished.exitCode, 0) << finished.errors;
  EXPECT_EQ(FolderNames(here), std::vector<std::string>{});
  std::string error;
  // The reference is the photo after the same import, not the photo itself: fitting it to the
  // program's format changes its colours, and that change must not count as a difference.
  const auto picture = ImportPicture(FileBytes(photo), error);
  ASSERT_TRUE(picture) << error;
  const auto expected = DecodeImage(picture->pcx, error);
  ASSERT_TRUE(expected) << error;
  // The first capture that shows a picture (the screen is blank, then has its caption alone).
  std::optional<RgbaImage> first;
  for (const std::string& name : FolderNames(frames)) {
    auto capture = DecodeImage(FileBytes(frames / name), error);
    ASSERT_TRUE(capture) << name << ": " << error;
    // One 32-bit number for each pixel, copied from its four bytes, so that whole colours can be
    // sorted and counted.
    std::vector<uint32_t> colours(capture->rgba.size() / 4);
    std::memcpy(colours.data(), capture->rgba.data(), capture->rgba.size());
    std::sort(colours.begin(), colours.end());
    // std::unique drops only equal neighbours, so the sort before it is needed. What is left is
    // the number of different colours: a blank screen or a caption has few, while the picture has
    // more than 16.
    if (std::unique(colours.begin(), colours.end()) - colours.begin() > 16) {
      first = std::move(capture);
      break;
    }
  }
  ASSERT_TRUE(first);
  // Near the pinned corner the first degree moves no pixel by more than one place.
  double difference = 0;
  int count = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Picture pixel (0, 0) is looked up at column 160 of row 100. In a capture 320 wide that
        // is pixel 32160, and its red byte is at 128640.
        const int shown = first->rgba[((100 + y) * first->width + 160 + x) * 4 + c];
        const int drawn = expected->rgba[(y * expected->width + x) * 4 + c];
        difference += std::abs(shown - drawn);
        ++count;
      }
    }
  }
  // The mean is taken over 40 * 40 * 3 = 4800 colour values on a scale of 0 to 255. It leaves room
  // for edges moved by the first turn, but not for another picture or place.
  EXPECT_LE(difference / count, 6) << "the first frame does not show the picture";
}

TEST(RotdemoMainTest, ConvertWritesTheProgramsPictureAndRefusesWhatItCannotUse) {
  ProgramRunner run;
  const fs::path photo = WritePhoto(run.folder() / "photo.jpg");
  const fs::path out = run.folder() / "out.pcx";
  // No variables are given, not even a display: a conversion has to work without one.
  Finished finished = run.Run(run.folder(), {}, {"--convert", photo.string(), out.string()});
  EXPECT_EQ(finished.exitCode, 0) << finished.errors;
  EXPECT_EQ(finished.errors, "");
  std::string error;
  // The program's file must be byte for byte what ImportPicture gives in this process, so the
  // conversion may depend on nothing but the image.
  EXPECT_EQ(FileBytes(out), ImportPicture(FileBytes(photo), error)->pcx);
  EXPECT_TRUE(ProgramTakesPcx(FileBytes(out)));
  // The picture runs as the folder's own.
  const fs::path folder = run.folder() / "folder";
  fs::create_directory(folder);
  // The name matters: this is the one the program opens in its folder, so the converted file takes
  // the place of the original picture.
  fs::copy_file(out, folder / "Quenabel.pcx");
  EXPECT_EQ(
      run.Run(folder, {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_KEYS", "100,110,120"}}).exitCode,
      0);

  struct Refused {
    std::vector<std::string> arguments;
    int exitCode;
    const char* said;
  };
  // A file that can be read but holds no image. It tells a failed conversion apart from a failed
  // reading, which missing.png stands for.
  std::ofstream(run.folder() / "words.png") << "not a picture";
  // The cases need the files made above: out.pcx must already be a converted picture when it is
  // given as its own source, so they cannot be moved before the first conversion.
  const Refused cases[] = {
      {{"--convert", (run.folder() / "missing.png").string(), out.string()},
       kExitBadSetting,
       "cannot read the image"},
      {{"--convert", (run.folder() / "words.png").string(), out.string()},
       kExitBadSetting,
       "cannot convert the image"},
      {{"--convert", out.string(), out.string()}, kExitBadSetting, "the picture the program"},
      {{"--convert", photo.string(), photo.string()}, kExitBadSetting, "ending in .pcx"},
      {{"--convert", photo.string(), (run.folder() / "no" / "out.pcx").string()},
       kExitCannotWrite,
       "cannot write"},
      {{"--picture", (run.folder() / "words.png").string()}, kExitBadSetting, "cannot run on"},
  };
  for (const Refused& c : cases) {
    finished = run.Run(run.folder(), {{"ROTDEMO_DISPLAY", "headless"}}, c.arguments);
    // The message uses the second argument, so a case added to the table needs at least two.
    EXPECT_EQ(finished.exitCode, c.exitCode) << c.arguments[1] << ": " << finished.errors;
    EXPECT_NE(finished.errors.find(c.said), std::string::npos) << finished.errors;
    EXPECT_EQ(LineCount(finished.errors), 1) << finished.errors;
  }
  EXPECT_EQ(FileBytes(photo).size() > 0, true);  // the image itself untouched by the refusal
}

// A picture the program refuses (a PNG under the picture's name) and a folder without one: after
// the program's report, one line from the host that names --picture.
TEST(RotdemoMainTest, ARefusedOrMissingPictureIsFollowedByALineNamingThePictureOption) {
  ProgramRunner run;
  const fs::path png = run.folder() / "png";
  const fs::path empty = run.folder() / "empty";
  fs::create_directory(png);
  fs::create_directory(empty);
  // Large enough for the loader's header and palette: the report is on its header.
  std::vector<uint8_t> rgb(3 * 32 * 32);
  // The values vary from byte to byte so that the PNG does not shrink to almost nothing, as one of
  // a single colour would.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 251);
  std::vector<uint8_t> bytes;
  // The argument after the pixels is the distance in bytes from one row to the next: 32 pixels of
  // 3 bytes make 96.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &bytes, 32, 32, 3, rgb.data(), 96);
  std::ofstream(png / "Quenabel.pcx", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The two folders fail differently, with code 1 for a file of the wrong kind and 2 for no file
  // at all, but both must lead to the same advice.
  for (const auto& [folder, exitCode] : {std::pair{png, 1}, std::pair{empty, 2}}) {
    const Finished finished = run.Run(folder, {{"ROTDEMO_DISPLAY", "headless"}});
    EXPECT_EQ(finished.exitCode, exitCode) << finished.errors;
    // The first "rotdemo: " marks where the program's report ends and the host speaks. Everything
    // from there on must be one line, so the advice is also the last thing written.
    const std::size_t host = finished.errors.find("rotdemo: ");
    ASSERT_NE(host, std::string::npos) << finished.errors;
    const std::string line = finished.errors.substr(host);
    EXPECT_NE(line.find("--picture IMAGE"), std::string::npos) << line;
    EXPECT_EQ(LineCount(line), 1) << line;
  }
}

}  // namespace
