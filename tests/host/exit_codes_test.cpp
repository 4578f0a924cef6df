// The exit codes' table, whose meanings the page shows at the end of a run, and the manual page
// list the same codes: every row is documented, and every documented code means something.
#include "host/core/exit_codes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The codes of the manual page's EXIT STATUS list: its lines of numbers ("2, 3, 4, 5, 12").
std::set<int> DocumentedExitCodes() {
  std::ifstream in(std::string(ROTDEMO_SOURCE_DIR) + "/docs/rotdemo.6.md");
  std::set<int> codes;
  bool inSection = false;
  static const std::regex numbers("^[0-9]+(, [0-9]+)*$");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# ")) inSection = line == "# EXIT STATUS";
    if (!inSection || !std::regex_match(line, numbers)) continue;
    std::istringstream items(line);
    for (std::string item; std::getline(items, item, ',');) codes.insert(std::stoi(item));
  }
  return codes;
}

TEST(ExitCodesTest, TheTableAndTheManualPageListTheSameCodes) {
  const std::set<int> documented = DocumentedExitCodes();
  ASSERT_GT(documented.size(), 20u);
  for (const ExitCodeRow& row : ExitCodeRows()) EXPECT_TRUE(documented.count(row.code)) << row.code;
  for (const int code : documented) {
    EXPECT_NE(ExitCodeMeaning(code), "exit code " + std::to_string(code)) << code;
  }
}

TEST(ExitCodesTest, AnOutputThatCannotBeWrittenGives74UnlessAStopSignalEndedTheRun) {
  struct Case {
    int runCode;
    bool outputsWritten;
    int stopSignal;
    int exitCode;
  };
  const Case cases[] = {
      {kExitNormal, true, 0, kExitNormal},
      {kExitProgramReport, true, 0, kExitProgramReport},
      {kExitNormal, false, 0, kExitCannotWrite},
      {kExitIdleStop, false, 0, kExitCannotWrite},  // a run stopped idle is no stop signal
      {kExitOutOfMemory, false, 0, kExitCannotWrite},
      {kExitInterrupted, false, SIGINT, kExitInterrupted},
      {ExitCodeOfSignal(SIGTERM), true, SIGTERM, ExitCodeOfSignal(SIGTERM)},
      {kExitNormal, true, SIGINT, kExitInterrupted},  // a stop while the outputs were written
      {kExitIdleStop, false, SIGHUP, ExitCodeOfSignal(SIGHUP)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExitCodeAfterOutputs(c.runCode, c.outputsWritten, c.stopSignal), c.exitCode)
        << c.runCode << " " << c.outputsWritten << " " << c.stopSignal;
  }
}

}  // namespace
