// The exit codes' table, whose meanings the page shows at the end of a run, and the manual page
// list the same codes: every row is documented, and every documented code means something.
#include "host/core/exit_codes.h"

#include <gtest/gtest.h>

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

}  // namespace
