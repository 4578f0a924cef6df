// The built rotdemo program run as a child process: in a given folder, with a given environment,
// standard input from /dev/null, standard output and standard error captured apart, and a bounded
// run time after which the child is killed and the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Variables given to a run, by name; each replaces an inherited variable of the same name.
using ProcessSettings = std::map<std::string, std::string>;

enum class InheritedEnvironment {
  // The test's own environment without any ROTDEMO_ variable and without NO_COLOR.
  kTestEnvironment,
  // Nothing but the sanitizers' options (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS).
  kSanitizerOptionsOnly,
};

// The environment block for a run, as NAME=value entries: the inherited part, then settings.
std::vector<std::string> RotdemoEnvironment(
    const ProcessSettings& settings,
    InheritedEnvironment inherited = InheritedEnvironment::kTestEnvironment);

// The exit code of a run that did not end by exit(): killed at the run limit, ended by a signal,
// or never started.
constexpr int kNoExitCode = -1;

struct ProcessRun {
  bool ended = false;  // false: still running at the run limit, then killed
  int exitCode = kNoExitCode;
  int signal = 0;  // the signal that ended it, when one did
  std::string standardOutput;
  std::string standardError;
  std::chrono::steady_clock::time_point endedAt{};  // when the end was seen (within 20 ms)
};

// How the child is run, beyond its folder and environment.
struct ProcessOptions {
  // Standard error is a pipe nobody reads from any more (its reader closed).
  bool closedStandardError = false;
  // The file size limit (ulimit -f) in bytes; 0 for none.
  long fileSizeLimit = 0;
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  // The program run: empty for the built one (a copy of it elsewhere, for instance).
  std::filesystem::path program;
  // Called with the child's id once it runs, before waiting for its end: to signal it, for
  // instance.
  std::function<void(pid_t child)> whileRunning;
};

constexpr std::chrono::seconds kDefaultRunLimit{60};

// Runs the rotdemo binary in folder with exactly the environment given (see RotdemoEnvironment).
// A run still going at the limit is killed and reported as a test failure.
ProcessRun RunRotdemoProcess(const std::filesystem::path& folder,
                             const std::vector<std::string>& environment,
                             std::chrono::milliseconds limit = kDefaultRunLimit,
                             const ProcessOptions& options = {});

// A file's whole content (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& file);

// Whether the process has a handler for the signal (/proc/PID/status): a test waits for it before
// it sends one, so that the signal is not met by its default action.
bool CatchesSignal(pid_t process, int signal);
