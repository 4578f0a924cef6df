/*
 * Builds the child's environment, forks and runs the program with its three standard streams
 * redirected, then collects how it ended and what it wrote. RunRotdemoProcess prepares strings,
 * pointer arrays and descriptors before the fork, so that the child has just system calls left to
 * make. A pipe that exec closes tells the parent whether the program started; after that the
 * parent polls for the end up to the deadline. The outputs go to files in a temporary folder, so a
 * child that writes much does not block on a full pipe, and they are read back once the child has
 * been waited for.
 */
#include "tests/support/rotdemo_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The "=" belongs to each prefix, so a longer name that merely begins the same way does not match.
bool IsSanitizerOption(std::string_view entry) {
  return entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("UBSAN_OPTIONS=") ||
         entry.starts_with("LSAN_OPTIONS=");
}

bool IsInherited(std::string_view entry, InheritedEnvironment inherited,
                 const ProcessSettings& settings) {
  // An entry without "=" counts as a name as a whole: find gives npos and substr keeps everything.
  const std::string_view name = entry.substr(0, entry.find('='));
  // Dropped here because RotdemoEnvironment appends the settings afterwards; otherwise the block
  // would hold the name twice, with the inherited value first.
  if (settings.contains(std::string(name))) return false;
  if (inherited == InheritedEnvironment::kSanitizerOptionsOnly) return IsSanitizerOption(entry);
  return !name.starts_with("ROTDEMO_") && name != "NO_COLOR";
}

// A folder of its own for the captured outputs, removed afterwards.
class CaptureFolder {
 public:
  CaptureFolder() {
    std::string pattern = (fs::temp_directory_path() / "rotdemo-run-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern itself. On failure path_ stays empty,
    // which is what RunRotdemoProcess tests and what keeps the destructor from removing anything.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~CaptureFolder() {
    std::error_code ignored;
    // The error_code overload does not throw for a file system error, which in a destructor would
    // end the test program.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  // Owns fd; a negative number means it holds none. Copying is deleted, since two owners would
  // close the same number twice, perhaps after it had been reused.
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }
  int get() const { return fd_; }
  void Close() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// In the child, between fork and exec: only async-signal-safe calls. A failure is sent to the
// parent as errno through the close-on-exec pipe.
[[noreturn]] void StartChild(int input, int output, int errors, const char* folder,
                             char* const* arguments, char* const* environment, int failurePipe,
                             long fileSizeLimit) {
  const rlimit fileSize{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
  // A limit of 0 skips setrlimit. dup2 clears close-on-exec on its copies, so streams 0 to 2
  // survive execve while the descriptors they came from close. The folder is changed before
  // execve, so a relative program path is looked up in folder.
  if ((fileSizeLimit == 0 || setrlimit(RLIMIT_FSIZE, &fileSize) == 0) &&
      dup2(input, STDIN_FILENO) >= 0 && dup2(output, STDOUT_FILENO) >= 0 &&
      dup2(errors, STDERR_FILENO) >= 0 && chdir(folder) == 0) {
    execve(arguments[0], arguments, environment);
  }
  // Kept at once, because the write below may change errno.
  const int failure = errno;
  ssize_t ignored = write(failurePipe, &failure, sizeof failure);
  (void)ignored;
  // _exit rather than exit: the child holds copies of the test's stdio buffers and exit handlers,
  // which must not be flushed or run a second time.
  _exit(127);
}

// The errno the child sent before it could run the program, or 0 once the program was started.
int StartFailure(int failurePipe) {
  int failure = 0;
  ssize_t got = 0;
  do {
    // Blocks until the child reports a failure or the last write end closes. A successful execve
    // closes the child's end, so read returns 0 bytes and the result is 0.
    got = read(failurePipe, &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
}

// Waits for the child until the deadline, sleeping between looks; false when it is still running.
bool WaitUntil(pid_t child, std::chrono::steady_clock::time_point deadline, int& status) {
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    // Looks before it checks the time, so a child that has already ended is reported as ended even
    // when the deadline has passed.
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16, then 20 ms: short runs are noticed quickly and long ones cost
    // little.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

std::vector<std::string> RotdemoEnvironment(const ProcessSettings& settings,
                                            InheritedEnvironment inherited) {
  std::vector<std::string> entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (IsInherited(*variable, inherited, settings)) entries.emplace_back(*variable);
  }
  for (const auto& [name, value] : settings) entries.push_back(name + "=" + value);
  return entries;
}

ProcessRun RunRotdemoProcess(const fs::path& folder, const std::vector<std::string>& environment,
                             std::chrono::milliseconds limit, const ProcessOptions& options) {
  ProcessRun run;
  CaptureFolder capture;
  if (capture.path().empty()) {
    ADD_FAILURE() << "cannot make a folder for the outputs of rotdemo";
    return run;
  }
  const fs::path outputFile = capture.path() / "stdout";
  const fs::path errorFile = capture.path() / "stderr";
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  Descriptor input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Descriptor output(open(outputFile.c_str(), flags, 0600));
  Descriptor errors(open(errorFile.c_str(), flags, 0600));
  if (options.closedStandardError) {
    int unread[2];
    if (pipe2(unread, O_CLOEXEC) == 0) {
      close(unread[0]);
      // Closes the capture file opened above, which stays empty: standardError is then empty for
      // such a run.
      errors.Reset(unread[1]);
    }
  }
  int failurePipe[2];
  // pipe2 comes last in the condition, so when a file failed to open there is no pipe left to
  // close.
  if (input.get() < 0 || output.get() < 0 || errors.get() < 0 || pipe2(failurePipe, O_CLOEXEC)) {
    ADD_FAILURE() << "cannot prepare the run of rotdemo: " << std::strerror(errno);
    return run;
  }
  Descriptor failureRead(failurePipe[0]);
  Descriptor failureWrite(failurePipe[1]);

  // execve wants pointers to writable characters, so the entries are copied. The pointers in block
  // go into these strings, which must not change or move from here to the fork.
  std::vector<std::string> entries = environment;
  std::vector<char*> block;
  for (std::string& entry : entries) block.push_back(entry.data());
  block.push_back(nullptr);
  std::vector<std::string> words = options.arguments;
  const std::string program = options.program.empty() ? ROTDEMO_BINARY : options.program.string();
  // Inserted before the pointers are taken, since the insertion moves the strings.
  words.insert(words.begin(), program);
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  // The limit counts from before the fork, so the time spent in whileRunning is part of it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot start rotdemo: fork: " << std::strerror(errno);
    return run;
  }
  if (child == 0) {
    StartChild(input.get(), output.get(), errors.get(), folder.c_str(), arguments.data(),
               block.data(), failureWrite.get(), options.fileSizeLimit);
  }
  // The parent's own write end has to go first: while it is open, the read in StartFailure would
  // not see the end of the pipe and would hang after a successful start.
  failureWrite.Close();
  const int failure = StartFailure(failureRead.get());
  // The child has not been waited for yet, so its id cannot have been reused, even if it has
  // already ended.
  if (failure == 0 && options.whileRunning) options.whileRunning(child);

  int status = 0;
  run.ended = WaitUntil(child, deadline, status);
  run.endedAt = std::chrono::steady_clock::now();
  if (!run.ended) {
    kill(child, SIGKILL);
    // Waits without a limit, to collect the killed child. exitCode and signal keep their defaults,
    // so the SIGKILL sent here does not show up as the program's own end.
    waitpid(child, &status, 0);
    ADD_FAILURE() << "rotdemo did not end within " << limit.count() << " ms and was killed";
  } else if (failure != 0) {
    // Tested before WIFEXITED, so that the 127 of a child that could not start is not taken for
    // the program's exit code.
    ADD_FAILURE() << "cannot run " << program << " in " << folder << ": " << std::strerror(failure);
  } else if (WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  // Must happen before capture goes out of scope and removes the files.
  run.standardOutput = ReadFileText(outputFile);
  run.standardError = ReadFileText(errorFile);
  return run;
}

std::string ReadFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool CatchesSignal(pid_t process, int signal) {
  std::ifstream status("/proc/" + std::to_string(process) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("SigCgt:")) continue;
    // The mask is hexadecimal, with signal n at bit n - 1: for SIGTERM (15) that is bit 14, 4000h.
    // stoull skips the tab after the colon.
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (signal - 1)) & 1;
  }
  // Also reached when the process is gone and its status file cannot be opened.
  return false;
}
