// The rotdemo program ended from outside or given outputs it cannot use, as a careless or hostile
// user would: every stop signal ends the run at once with its code, the dump and whole captures;
// no output path can hang or clobber a run; write failures are said, never a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "host/core/exit_codes.h"
#include "host/outputs/output_files.h"
#include "tests/support/rotdemo_process.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

const fs::path kAssets = fs::path(ROTDEMO_SOURCE_DIR) / "assets";
constexpr milliseconds kRefusalLimit{10'000};  // a refusal comes at once; a hang fails the test
constexpr milliseconds kStopBound{2'000};      // ends within 0.2 s; generous for a loaded machine

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "rotdemo-stops-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

ProcessRun RunRotdemo(const fs::path& folder, const ProcessSettings& settings,
                      const ProcessOptions& options = {}, milliseconds limit = kDefaultRunLimit) {
  return RunRotdemoProcess(
      folder, RotdemoEnvironment(settings, InheritedEnvironment::kSanitizerOptionsOnly), limit,
      options);
}

int CaptureCount(const fs::path& folder) {
  int count = 0;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    count += IsCaptureName(entry.path().filename().string());
  }
  return count;
}

// Waits (up to 30 s) until condition holds or the child has ended.
void AwaitWhileRunning(pid_t child, const std::function<bool()>& condition) {
  const auto deadline = steady_clock::now() + std::chrono::seconds(30);
  while (!condition() && kill(child, 0) == 0 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// A PNG file that is all there: its signature, and its last chunk IEND with its CRC.
bool IsWholePng(const fs::path& file) {
  const std::string bytes = ReadFileText(file);
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return bytes.starts_with(kSignature) && bytes.ends_with(kEnd);
}

// Every file of the capture folder is a whole capture (no temporary file is left either).
void ExpectWholeCaptures(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(IsCaptureName(name)) << name;
    EXPECT_TRUE(IsWholePng(entry.path())) << name;
  }
}

int DumpedExitCode(const fs::path& dump) {
  const json parsed = json::parse(ReadFileText(dump), nullptr, false);
  return parsed.is_object() && parsed.contains("exit_code") ? parsed["exit_code"].get<int>() : -1;
}

struct SignalCase {
  int signal;
  int exitCode;
  const char* said;
};

constexpr SignalCase kStopSignals[] = {{SIGINT, 130, "Ctrl+C"},
                                       {SIGTERM, 143, "SIGTERM"},
                                       {SIGHUP, 129, "SIGHUP"},
                                       {SIGQUIT, 131, "SIGQUIT"}};

// A headless run in real timing, recording into scratch/frames and dumping into scratch/dump.json.
ProcessSettings RecordingRun(const Scratch& scratch, const char* keys) {
  return {{"ROTDEMO_DISPLAY", "headless"},
          {"ROTDEMO_TIMING", "real"},
          {"ROTDEMO_KEYS", keys},
          {"ROTDEMO_RECORD", (scratch / "frames").string()},
          {"ROTDEMO_DUMP", (scratch / "dump.json").string()}};
}

// The run ended by the signal's stop: its code, its line and the dump, not the signal itself.
void ExpectStoppedBy(const ProcessRun& run, const SignalCase& c, const fs::path& dump) {
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
  EXPECT_NE(run.standardError.find(c.said), std::string::npos) << run.standardError;
  EXPECT_EQ(DumpedExitCode(dump), c.exitCode);
}

TEST(HostStopsTest, EachStopSignalMidRunEndsItWithItsCodeTheDumpAndWholeCaptures) {
  for (const SignalCase& c : kStopSignals) {
    SCOPED_TRACE(c.said);
    Scratch scratch;
    const fs::path frames = scratch / "frames";
    ProcessOptions options;
    options.whileRunning = [&](pid_t child) {
      AwaitWhileRunning(child, [&] { return CaptureCount(frames) >= 3; });
      kill(child, c.signal);
    };
    const ProcessRun run = RunRotdemo(kAssets, RecordingRun(scratch, "1,2"), options);
    ExpectStoppedBy(run, c, scratch / "dump.json");
    EXPECT_GE(CaptureCount(frames), 3);
    ExpectWholeCaptures(frames);
  }
}

TEST(HostStopsTest, AStopSignalAtTheEarliestMomentEndsTheRunWithItsCodeAndTheDump) {
  for (const SignalCase& c : kStopSignals) {
    SCOPED_TRACE(c.said);
    Scratch scratch;
    ProcessOptions options;
    options.whileRunning = [&](pid_t child) {
      // As soon as the signal has a handler: no sooner, or it meets the default action.
      const auto deadline = steady_clock::now() + std::chrono::seconds(30);
      while (!CatchesSignal(child, c.signal) && steady_clock::now() < deadline) {
      }
      kill(child, c.signal);
    };
    // A run in real timing that would last 14 s: however late the signal comes, it is there.
    const ProcessRun run = RunRotdemo(kAssets,
                                      {{"ROTDEMO_DISPLAY", "headless"},
                                       {"ROTDEMO_TIMING", "real"},
                                       {"ROTDEMO_KEYS", "1000"},
                                       {"ROTDEMO_DUMP", (scratch / "dump.json").string()}},
                                      options);
    ExpectStoppedBy(run, c, scratch / "dump.json");
  }
}

TEST(HostStopsTest, ASecondStopSignalEndsTheProcessAtOnceAndLeavesNoTemporaryFile) {
  // The second signal comes 0 to 1 ms after the first: while a capture or the dump is written.
  constexpr int kRuns = 20;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    Scratch scratch;
    const fs::path frames = scratch / "frames";
    ProcessOptions options;
    options.whileRunning = [&](pid_t child) {
      AwaitWhileRunning(child, [&] { return CaptureCount(frames) >= 2; });
      kill(child, SIGINT);
      std::this_thread::sleep_for(std::chrono::microseconds(i % 5 * 250));
      kill(child, SIGINT);
    };
    const ProcessRun run = RunRotdemo(kAssets, RecordingRun(scratch, "1000"), options);
    EXPECT_TRUE(run.signal == SIGINT || run.exitCode == kExitInterrupted) << run.standardError;
    ExpectWholeCaptures(frames);
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "frames" || name == "dump.json") << name;
    }
    if (fs::exists(scratch / "dump.json")) {
      EXPECT_EQ(DumpedExitCode(scratch / "dump.json"), kExitInterrupted);
    }
  }
}

TEST(HostStopsTest, CtrlCDuringARealTimeRunEndsItAtOnce) {
  Scratch scratch;
  steady_clock::time_point sent;
  ProcessOptions options;
  options.whileRunning = [&](pid_t child) {
    AwaitWhileRunning(child, [&] { return CatchesSignal(child, SIGINT); });
    // The run, paced in real timing until its key at retrace 1000, lasts 14 s from here on.
    std::this_thread::sleep_for(milliseconds(300));
    sent = steady_clock::now();
    kill(child, SIGINT);
  };
  const ProcessRun run = RunRotdemo(kAssets,
                                    {{"ROTDEMO_DISPLAY", "headless"},
                                     {"ROTDEMO_TIMING", "real"},
                                     {"ROTDEMO_KEYS", "1000"},
                                     {"ROTDEMO_DUMP", (scratch / "dump.json").string()}},
                                    options);
  EXPECT_EQ(run.exitCode, kExitInterrupted) << run.standardError;
  EXPECT_LT(run.endedAt - sent, kStopBound);
  EXPECT_EQ(DumpedExitCode(scratch / "dump.json"), kExitInterrupted);
}

TEST(HostStopsTest, StandardErrorOnAClosedPipeKeepsTheProgramsOwnExitCode) {
  Scratch noPicture;
  ProcessOptions options;
  options.closedStandardError = true;
  const ProcessRun run = RunRotdemo(noPicture.path(), {{"ROTDEMO_DISPLAY", "headless"}}, options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 2);  // the picture's file not found
}

struct RefusalCase {
  const char* name;
  std::function<ProcessSettings(const Scratch&)> make;  // the outputs, after setting them up
  const char* said;
};

TEST(HostStopsTest, OutputPathsThatCannotServeAreRefusedAtOnceAndLeftAlone) {
  const RefusalCase cases[] = {
      {"a FIFO as the dump",
       [](const Scratch& s) {
         mkfifo((s / "dump.json").c_str(), 0600);
         return ProcessSettings{{"ROTDEMO_DUMP", (s / "dump.json").string()}};
       },
       "FIFO"},
      {"a FIFO named as a capture",
       [](const Scratch& s) {
         fs::create_directory(s / "frames");
         mkfifo((s / "frames" / "000005.png").c_str(), 0600);
         return ProcessSettings{{"ROTDEMO_RECORD", (s / "frames").string()}};
       },
       "already holds captures"},
      {"the dump on the picture",
       [](const Scratch& s) {
         return ProcessSettings{{"ROTDEMO_DUMP", (s / "Quenabel.pcx").string()}};
       },
       "is the picture"},
      {"the dump on the spelling of the picture's name that the program reads",
       [](const Scratch& s) {
         std::ofstream(s / "quenabel.pcx") << "not the picture";
         fs::rename(s / "Quenabel.pcx", s / "QUENABEL.pcx");  // first in name order: the one read
         return ProcessSettings{{"ROTDEMO_DUMP", (s / "QUENABEL.pcx").string()}};
       },
       "is the picture"},
      {"the dump among the captures",
       [](const Scratch& s) {
         return ProcessSettings{{"ROTDEMO_RECORD", (s / "frames").string()},
                                {"ROTDEMO_DUMP", (s / "frames" / "000005.png").string()}};
       },
       "one of the run's captures"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    fs::copy_file(kAssets / "Quenabel.pcx", scratch / "Quenabel.pcx");
    ProcessSettings settings = c.make(scratch);
    settings["ROTDEMO_DISPLAY"] = "headless";
    const ProcessRun run = RunRotdemo(scratch.path(), settings, {}, kRefusalLimit);
    EXPECT_EQ(run.exitCode, kExitBadSetting) << run.standardError;
    EXPECT_NE(run.standardError.find(c.said), std::string::npos) << run.standardError;
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
    const fs::path picture =
        fs::exists(scratch / "QUENABEL.pcx") ? scratch / "QUENABEL.pcx" : scratch / "Quenabel.pcx";
    EXPECT_EQ(ReadFileText(picture), ReadFileText(kAssets / "Quenabel.pcx"));
  }
}

// Whichever spelling the program reads today, a file spelled like it could become the picture
// of a later run: no output takes such a name in the program's folder.
TEST(HostStopsTest, AnOutputOnAnotherSpellingOfThePicturesNameIsRefusedAndNothingMade) {
  const std::pair<const char*, const char*> outputs[] = {
      {"ROTDEMO_DUMP", "quenabel.pcx"},
      {"ROTDEMO_DUMP", "QUENABEL.PCX"},
      {"ROTDEMO_RECORD", "QUENABEL.PCX/"},  // a folder, by its slash
      {"ROTDEMO_RECORD", "QuEnAbEl.PcX/"},
  };
  for (const auto& [variable, name] : outputs) {
    SCOPED_TRACE(name);
    Scratch scratch;
    fs::copy_file(kAssets / "Quenabel.pcx", scratch / "QUENABEL.pcx");
    std::ofstream(scratch / "quenabel.pcx") << "not the picture";
    const ProcessRun run =
        RunRotdemo(scratch.path(), {{"ROTDEMO_DISPLAY", "headless"}, {variable, name}});
    EXPECT_EQ(run.exitCode, kExitBadSetting) << run.standardError;
    EXPECT_NE(run.standardError.find("as its picture"), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadFileText(scratch / "QUENABEL.pcx"), ReadFileText(kAssets / "Quenabel.pcx"));
    EXPECT_EQ(ReadFileText(scratch / "quenabel.pcx"), "not the picture");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path()), {}).size(), 2u);
  }
}

TEST(HostStopsTest, ADumpOnTheStandardOutputOrErrorIsWrittenThereAndItsLinkLeftAlone) {
  Scratch noPicture;
  for (const char* stream : {"/dev/stdout", "/dev/stderr"}) {
    SCOPED_TRACE(stream);
    const ProcessRun run =
        RunRotdemo(noPicture.path(), {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", stream}});
    EXPECT_EQ(run.exitCode, 2) << run.standardError;
    const std::string& written =
        std::string(stream) == "/dev/stdout" ? run.standardOutput : run.standardError;
    EXPECT_NE(written.find("\"exit_code\": 2"), std::string::npos) << written;
    EXPECT_TRUE(fs::is_symlink(stream));
  }
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(noPicture.path()), {}).size(), 0u);
}

TEST(HostStopsTest, TwoRunsStartedTogetherOnOneCaptureFolderOneIsRefused) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    Scratch scratch;
    const ProcessSettings settings{{"ROTDEMO_DISPLAY", "headless"},
                                   {"ROTDEMO_KEYS", "30,60,90"},
                                   {"ROTDEMO_RECORD", (scratch / "frames").string()}};
    auto second = std::async(std::launch::async, [&] { return RunRotdemo(kAssets, settings); });
    const ProcessRun first = RunRotdemo(kAssets, settings);
    const ProcessRun other = second.get();
    const ProcessRun& refused = first.exitCode == kExitBadSetting ? first : other;
    const ProcessRun& ran = first.exitCode == kExitBadSetting ? other : first;
    EXPECT_EQ(ran.exitCode, 0) << ran.standardError;
    EXPECT_EQ(refused.exitCode, kExitBadSetting) << refused.standardError;
    EXPECT_NE(refused.standardError.find("capture folder"), std::string::npos)
        << refused.standardError;
    EXPECT_EQ(std::count(refused.standardError.begin(), refused.standardError.end(), '\n'), 1);
    ExpectWholeCaptures(scratch / "frames");
  }
}

// Nothing of the user's goes before its replacement is written: a killed run leaves the earlier
// dump whole (and no temporary file), which the run's exit status says is not its own.
TEST(HostStopsTest, AnEarlierDumpIsReplacedByARunAndLeftWholeByAKilledOne) {
  Scratch scratch;
  const fs::path dump = scratch / "dump.json";
  std::ofstream(dump) << "{\"exit_code\": 0}\n";
  const ProcessRun failed = RunRotdemo(
      scratch.path(), {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", dump.string()}});
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(DumpedExitCode(dump), 2);

  ProcessOptions killed;
  const fs::path frames = scratch / "frames";
  killed.whileRunning = [&](pid_t child) {
    AwaitWhileRunning(child, [&] { return CaptureCount(frames) >= 1; });  // the run is under way
    kill(child, SIGKILL);
  };
  const ProcessRun run = RunRotdemo(kAssets,
                                    {{"ROTDEMO_DISPLAY", "headless"},
                                     {"ROTDEMO_TIMING", "real"},
                                     {"ROTDEMO_KEYS", "1000"},
                                     {"ROTDEMO_RECORD", frames.string()},
                                     {"ROTDEMO_DUMP", dump.string()}},
                                    killed);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(DumpedExitCode(dump), 2);
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path()), {}).size(), 2u);
}

TEST(HostStopsTest, ADumpPastTheFileSizeLimitIsSaidAndEndsWithTheNotWritableCode) {
  Scratch scratch;
  ProcessOptions options;
  options.fileSizeLimit = 1024;  // the dump is larger
  const ProcessRun run = RunRotdemo(
      scratch.path(), {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_DUMP", (scratch / "d").string()}},
      options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, kExitCannotWrite);
  EXPECT_NE(run.standardError.find("cannot write the dump"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("File too large"), std::string::npos) << run.standardError;
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path()), {}).size(), 0u);
}

// One rule for every output: one that cannot be written gives 74 in place of the run's own code
// (here the idle stop's 124); only a stop signal's code would stand.
TEST(HostStopsTest, ARecordingPastTheFileSizeLimitGivesTheNotWritableCodeOverTheIdleStops) {
  Scratch scratch;
  ProcessOptions options;
  options.fileSizeLimit = 4096;  // the recording is larger
  const ProcessRun run = RunRotdemo(
      kAssets,
      {{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_RECORD", (scratch / "run.gif").string()}},
      options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, kExitCannotWrite) << run.standardError;
  EXPECT_NE(run.standardError.find("stopped at retrace"), std::string::npos) << run.standardError;
  EXPECT_NE(run.standardError.find("cannot write the recording"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("File too large"), std::string::npos) << run.standardError;
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path()), {}).size(), 0u);
}

TEST(HostStopsTest, LosingTheXServerMidRunEndsItWithItsCodeAndTheDump) {
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Scratch scratch;
  const fs::path frames = scratch / "frames";
  ProcessOptions options;
  options.whileRunning = [&](pid_t child) {
    AwaitWhileRunning(child, [&] { return CaptureCount(frames) >= 3; });
    server.End();
  };
  // Without its server, the window's libraries cannot be let go of: not leaks of ours.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const ProcessRun run =
      RunRotdemo(kAssets,
                 {{"DISPLAY", server.display()},
                  {"SDL_VIDEODRIVER", "x11"},
                  {"SDL_RENDER_DRIVER", "software"},
                  {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"},
                  {"ROTDEMO_KEYS", "1,2"},
                  {"ROTDEMO_RECORD", frames.string()},
                  {"ROTDEMO_DUMP", (scratch / "dump.json").string()}},
                 options);
  EXPECT_EQ(run.exitCode, kExitDisplayLost) << run.standardError;
  EXPECT_NE(run.standardError.find("the display was lost"), std::string::npos) << run.standardError;
  EXPECT_EQ(DumpedExitCode(scratch / "dump.json"), kExitDisplayLost);
  ExpectWholeCaptures(frames);
}

}  // namespace
