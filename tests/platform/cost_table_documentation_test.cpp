// The cost table as documented: docs/cpu-model.md's table of figures has a row for every
// operation, in the order of the code's table, and a column for every period PC, whose figure
// (the bold one) is the code's; its table of models has a row for every period PC.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cpu_costs.h"

namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string CostDoc() {
  return ReadText(std::filesystem::path(ROTDEMO_SOURCE_DIR) / "docs/cpu-model.md");
}

// The cells of a Markdown table row (no escaped bars in these tables), trimmed.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    cells.push_back(std::regex_replace(cell, std::regex("^ +| +$"), ""));
  }
  return cells;
}

// The rows of the table whose header begins with header, the header and its rule left out.
std::vector<std::vector<std::string>> TableRows(const std::string& doc, const std::string& header) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream in(doc);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      inside = line.starts_with(header);
      if (inside) std::getline(in, line);  // the rule under the header
      continue;
    }
    if (!line.starts_with("|")) break;
    rows.push_back(Cells(line));
  }
  return rows;
}

// The bold figure of a cell ("61-65: **63**", "20 ms: **660,000**"), its thousands' commas
// dropped; -1 without one.
int64_t BoldFigure(const std::string& cell) {
  std::smatch match;
  if (!std::regex_search(cell, match, std::regex(R"(\*\*([0-9,]+)\*\*)"))) return -1;
  return std::stoll(std::regex_replace(match[1].str(), std::regex(","), ""));
}

TEST(CostTableDocumentationTest, TheFiguresTableIsTheCodesRowByRowAndColumnByColumn) {
  const auto rows = TableRows(CostDoc(), "| Operation (`CpuOp`) |");
  ASSERT_EQ(rows.size(), kCpuOpCount) << "a row for every operation";
  for (std::size_t op = 0; op < kCpuOpCount; ++op) {
    const std::vector<std::string>& cells = rows[op];
    ASSERT_EQ(cells.size(), 2 + kPeriodPcCount) << cells[0] << ": the operation, its "
                                                << "instruction and a column for each period PC";
    for (std::size_t pc = 0; pc < kPeriodPcCount; ++pc) {
      EXPECT_EQ(BoldFigure(cells[2 + pc]), CostOf(static_cast<CpuOp>(op), PeriodPcAt(pc)))
          << cells[0] << " on " << kPeriodPcs[pc].name;
    }
  }
}

TEST(CostTableDocumentationTest, TheModelsTableHasARowForEveryPeriodPcInTheTablesOrder) {
  const auto rows = TableRows(CostDoc(), "| Model |");
  ASSERT_EQ(rows.size(), kPeriodPcCount + 1) << "the period PCs and the host";
  for (std::size_t pc = 0; pc < kPeriodPcCount; ++pc) {
    std::string name = "`";
    name.append(kPeriodPcs[pc].name).append("`");
    EXPECT_TRUE(rows[pc][0].starts_with(name)) << rows[pc][0];
  }
  EXPECT_EQ(rows.back()[0], "`host`");
}

}  // namespace
