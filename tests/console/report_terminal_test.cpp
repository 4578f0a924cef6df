// The built program, run where Quenabel.pcx is missing: the file report reaches standard
// error as plain UTF-8 text when that is not a terminal, and in ANSI colours when it is.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/rotdemo_process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstLine = "Erreur lors de chargement d'une image PCX :";
constexpr const char* kArrow = "\xE2\x94\x94> ";  // U+2514, the arrow's corner, in UTF-8
constexpr const char* kSecondLine = "\xE2\x94\x94> Fichier introuvable.";
constexpr const char* kThirdLine = "(fichier:'Quenabel.pcx')";
constexpr int kFileNotFound = 2;
// A run that has not ended by then has hung: it is killed and the test fails.
constexpr auto kRunLimit = std::chrono::seconds(60);

// An empty folder of its own for one run, removed afterwards.
class EmptyFolder {
 public:
  EmptyFolder() {
    std::string pattern = (fs::temp_directory_path() / "rotdemo-report-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
  }
  ~EmptyFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  bool ended = false;  // false: still running at the run limit, then killed
  int exitCode = -1;
  std::string standardError;  // under a pseudo-terminal: everything the terminal received
};

// The test's own environment without the program's settings and without NO_COLOR, so that
// only the headless display is asked for.
std::vector<std::string> ProgramEnvironment() {
  return RotdemoEnvironment({{"ROTDEMO_DISPLAY", "headless"}});
}

// In the child: the folder, then the program.
[[noreturn]] void ExecProgram(const fs::path& folder, std::vector<std::string>& variables) {
  std::vector<char*> environment;
  for (std::string& variable : variables) {
    environment.push_back(variable.data());
  }
  environment.push_back(nullptr);
  if (chdir(folder.c_str()) != 0) {
    _exit(126);
  }
  char* const arguments[] = {const_cast<char*>(ROTDEMO_BINARY), nullptr};
  execve(ROTDEMO_BINARY, arguments, environment.data());
  _exit(127);
}

// Reads fd until its end, a read error (EIO on a pseudo-terminal whose child has gone) or the
// run limit; false on the limit.
bool ReadAll(int fd, std::string& out) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, 1000);
    if (ready < 0 && errno != EINTR) {
      return true;
    }
    if (ready <= 0) {
      continue;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      return true;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return false;
}

int WaitForExit(pid_t child, bool finished) {
  if (!finished) {
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard error and output captured apart; standard input from /dev/null.
RunResult RunWithoutTerminal(const fs::path& folder) {
  const ProcessRun run = RunRotdemoProcess(folder, ProgramEnvironment(), kRunLimit);
  return {run.ended, run.exitCode, run.standardError};
}

// Standard input, output and error all on one pseudo-terminal.
RunResult RunOnTerminal(const fs::path& folder) {
  std::vector<std::string> variables = ProgramEnvironment();
  int terminal = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) {
    throw std::runtime_error("forkpty failed");
  }
  if (child == 0) {
    ExecProgram(folder, variables);
  }
  RunResult result;
  result.ended = ReadAll(terminal, result.standardError);
  close(terminal);
  result.exitCode = WaitForExit(child, result.ended);
  return result;
}

// The parameters of the SGR sequence that stands right before text in out ("" when none does).
std::string SgrRightBefore(const std::string& out, std::string_view text) {
  const std::size_t at = out.find(text);
  if (at == std::string::npos || at == 0 || out[at - 1] != 'm') {
    return "";
  }
  const std::size_t start = out.rfind("\x1b[", at);
  if (start == std::string::npos) {
    return "";
  }
  return out.substr(start + 2, at - 1 - (start + 2));
}

// The foreground colour that SGR parameters select, in ANSI's numbering (red 1, magenta 5,
// grey 7; the light colours 8 higher, by 9N or by bold with 3N); -1 when they select none.
int ForegroundOf(const std::string& parameters) {
  int colour = -1;
  bool bold = false;
  std::size_t from = 0;
  while (from <= parameters.size()) {
    const std::size_t end = std::min(parameters.find(';', from), parameters.size());
    const std::string value = parameters.substr(from, end - from);
    if (value == "0" || value.empty()) {
      colour = -1;
      bold = false;
    } else if (value == "1") {
      bold = true;
    } else if (value.size() == 2 && value[0] == '3' && value[1] <= '7') {
      colour = value[1] - '0';
    } else if (value.size() == 2 && value[0] == '9' && value[1] <= '7') {
      colour = value[1] - '0' + 8;
    }
    from = end + 1;
  }
  return (bold && colour >= 0 && colour < 8) ? colour + 8 : colour;
}

TEST(ReportTerminalTest, MissingPictureReportsPlainTextOnStandardError) {
  EmptyFolder folder;
  const RunResult run = RunWithoutTerminal(folder.path());
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kFileNotFound);
  const std::string report =
      std::string(kFirstLine) + "\n" + kSecondLine + "\n" + kThirdLine + "\n";
  // The report in plain text, then the host's line on how to give a picture.
  EXPECT_EQ(run.standardError.substr(0, report.size()), report);
  const std::string after =
      run.standardError.substr(std::min(report.size(), run.standardError.size()));
  EXPECT_EQ(after.rfind("rotdemo: ", 0), 0u) << run.standardError;
  EXPECT_EQ(after.find('\x1b'), std::string::npos) << run.standardError;
}

TEST(ReportTerminalTest, MissingPictureReportIsColouredOnATerminal) {
  EmptyFolder folder;
  const RunResult run = RunOnTerminal(folder.path());
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kFileNotFound);
  const std::string& out = run.standardError;
  struct Piece {
    const char* text;
    int ansiColour;
  };
  const Piece pieces[] = {
      {kFirstLine, 9},              // light red
      {kArrow, 15},                 // white
      {"Fichier introuvable.", 7},  // light grey
      {kThirdLine, 13},             // light magenta
  };
  for (const Piece& piece : pieces) {
    EXPECT_EQ(ForegroundOf(SgrRightBefore(out, piece.text)), piece.ansiColour)
        << piece.text << "\nterminal received: " << out;
  }
}

}  // namespace
