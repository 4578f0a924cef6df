// The exit codes' meanings, which the page shows at the end of a run, are those the manual page
// lists: every code it lists has one, and no code without a place there has one.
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

TEST(ExitCodesTest, EveryDocumentedCodeHasAMeaningAndNoOtherHasOne) {
  const std::set<int> documented = DocumentedExitCodes();
  ASSERT_GT(documented.size(), 20u);
  std::set<int> meant;
  for (int code = 0; code <= 255; ++code) {
    if (!ExitCodeMeaning(code).empty()) meant.insert(code);
  }
  EXPECT_EQ(meant, documented);
}

}  // namespace
