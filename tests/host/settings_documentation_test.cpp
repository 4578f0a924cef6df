// The settings as documented: every ROTDEMO_* variable of the settings table has the same values
// and default in the README's settings table and in the manual page's list (which begin with the
// table's own), and is described in docs/machine-settings.md; nothing is documented that the
// table does not hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/settings.h"
#include "host/native/native_settings.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ROTDEMO_SOURCE_DIR;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The variables that the native program takes, from the settings table.
std::set<std::string> SettingsOfTheTable() {
  std::set<std::string> names;
  for (const SettingRow& row : SettingRows()) {
    if (!row.Retired() && NativeSettings().Takes(row)) names.insert(std::string(row.variable));
  }
  return names;
}

// Markdown as a listing shows it: no backticks, no escaped bars.
std::string Plain(std::string markdown) {
  markdown = std::regex_replace(markdown, std::regex("`"), "");
  return std::regex_replace(markdown, std::regex("\\\\\\|"), "|");
}

// The cells of a Markdown table row, split at the bars that are not escaped, trimmed.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells(1);
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '|' && row[i - 1] != '\\') {
      cells.emplace_back();
    } else {
      cells.back() += row[i];
    }
  }
  for (std::string& cell : cells) {
    cell = std::regex_replace(cell, std::regex("^ +| +$"), "");
  }
  if (!cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

struct DocumentedSetting {
  std::string values;
  std::string byDefault;
};

// The rows of a settings table (| `ROTDEMO_NAME` | values | default |), by variable.
std::map<std::string, DocumentedSetting> SettingsTable(const fs::path& file) {
  std::map<std::string, DocumentedSetting> rows;
  std::istringstream lines(ReadText(file));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| `ROTDEMO_")) continue;
    const std::vector<std::string> cells = Cells(line);
    EXPECT_EQ(cells.size(), 3u) << file << ": " << line;
    if (cells.size() != 3) continue;
    rows[cells[0].substr(1, cells[0].size() - 2)] = {cells[1], cells[2]};
  }
  return rows;
}

// The settings of the manual page's list: a line `ROTDEMO_NAME`, then ":   values", then
// "    Default: default".
std::map<std::string, DocumentedSetting> SettingsList(const fs::path& file) {
  static const std::regex name("^`(ROTDEMO_[A-Z0-9_]+)`$");
  std::map<std::string, DocumentedSetting> rows;
  std::istringstream lines(ReadText(file));
  std::string current;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, name)) {
      current = match[1];
      rows[current];
    } else if (!current.empty() && line.starts_with(":   ")) {
      rows[current].values = line.substr(4);
    } else if (!current.empty() && line.starts_with("    Default: ")) {
      rows[current].byDefault = line.substr(13);
      current.clear();
    }
  }
  return rows;
}

std::set<std::string> Names(const std::map<std::string, DocumentedSetting>& table) {
  std::set<std::string> names;
  for (const auto& [name, row] : table) names.insert(name);
  return names;
}

TEST(SettingsDocumentation, TheManualPageBeginsEachSettingWithTheTablesValuesAndDefault) {
  // What a listing of the table shows is what the manual page says, before its explanations.
  const auto manual = SettingsList(kSource / "docs/rotdemo.6.md");
  for (const SettingRow& row : SettingRows()) {
    const auto found = manual.find(std::string(row.variable));
    if (row.Retired() || found == manual.end()) continue;
    EXPECT_TRUE(Plain(found->second.values).starts_with(row.values))
        << row.variable << ": " << found->second.values;
    EXPECT_TRUE(Plain(found->second.byDefault).starts_with(row.byDefault))
        << row.variable << ": " << found->second.byDefault;
  }
}

TEST(SettingsDocumentation, ReadmeAndManualPageGiveEverySettingTheSameValuesAndDefault) {
  const std::set<std::string> code = SettingsOfTheTable();
  const auto readme = SettingsTable(kSource / "README.md");
  const auto manual = SettingsList(kSource / "docs/rotdemo.6.md");
  EXPECT_EQ(Names(readme), code) << "README.md's settings table against the settings table";
  EXPECT_EQ(Names(manual), code) << "docs/rotdemo.6.md's settings against the settings table";
  for (const auto& [name, row] : readme) {
    const auto found = manual.find(name);
    if (found == manual.end()) continue;
    EXPECT_EQ(found->second.byDefault, row.byDefault) << name << "'s default";
    EXPECT_EQ(found->second.values, row.values) << name << "'s values";
  }
}

TEST(SettingsDocumentation, MachineSettingsPageDescribesEverySetting) {
  const std::string page = ReadText(kSource / "docs/machine-settings.md");
  for (const std::string& name : SettingsOfTheTable()) {
    EXPECT_NE(page.find("| `" + name + "` |"), std::string::npos) << name;
  }
}

}  // namespace
