/*
 * Turns the query of a web address into the program's settings, or into a line that says why it is
 * refused. ReadPageQuery splits and decodes the query, stores each pair in an Environment as a
 * ROTDEMO_* variable, and hands that to the row readers and parser shared with host/core. The
 * small Read functions at the top are the page's own rows in that scheme. Refusals found in the
 * address come before those of the parser, and the check between settings runs last because it
 * needs parsed values. Model name, picture flag and warnings are filled in even when the settings
 * are refused.
 */
#include "host/web/page_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "host/core/shown_value.h"
#include "platform/pc/cpu_model.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kPrefix = "ROTDEMO_";
constexpr std::string_view kModelVariable = "ROTDEMO_CPU";  // the menu's

// "none" in any case is the one value taken, so the setting can only turn the default of true off.
bool ReadPicture(std::string_view value, PageOwnSettings& own, std::string& reason) {
  if (!EqualsIgnoringCase(value, "none")) {
    reason = "expected none";
    return false;
  }
  own.picture = false;
  return true;
}

// Fills a local list and moves it into own at the end, so a bad item leaves own.holds as it was.
// Order and repeats are kept as given.
bool ReadHolds(std::string_view value, PageOwnSettings& own, std::string& reason) {
  std::vector<uint64_t> holds;
  // The bound is <= so that the empty item after a last comma is still seen: "10," has size 3,
  // start becomes 3, and the empty item is refused. "10,20" ends when start reaches 6, past its
  // size of 5.
  for (std::size_t start = 0; start <= value.size();) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string_view item = value.substr(start, comma - start);
    uint64_t retrace = 0;
    const auto [stop, error] = std::from_chars(item.data(), item.data() + item.size(), retrace);
    // from_chars stops at the first character that is no digit, so the stop test is what refuses
    // "12x". A number too large for uint64_t comes back as an error.
    if (item.empty() || error != std::errc{} || stop != item.data() + item.size() ||
        retrace > kMaxScriptedRetrace) {
      reason = "expected retrace numbers up to " + std::to_string(kMaxScriptedRetrace) +
               ", comma-separated";
      return false;
    }
    holds.push_back(retrace);
    start = comma + 1;
  }
  own.holds = std::move(holds);
  return true;
}

bool ReadCompare(std::string_view value, PageOwnSettings& own, std::string& reason) {
  if (EqualsIgnoringCase(value, "phases")) {
    own.compare = PageCompare::kPhases;
  } else if (EqualsIgnoringCase(value, "models")) {
    own.compare = PageCompare::kModels;
  } else {
    reason = "expected phases or models";
    return false;
  }
  return true;
}

// Compares the whole text, so "01" and "2 " are refused. The stored number is 1 to 3, which leaves
// 0 to mean unset.
bool ReadPhase(std::string_view value, PageOwnSettings& own, std::string& reason) {
  if (value != "1" && value != "2" && value != "3") {
    reason = "expected 1, 2 or 3";
    return false;
  }
  own.phase = value[0] - '0';
  return true;
}

constexpr std::array kPageRows{
    SettingRowOf<PageOwnSettings>("ROTDEMO_PICTURE", "none", "the built-in picture", ReadPicture),
    SettingRowOf<PageOwnSettings>("ROTDEMO_HOLD", "retrace numbers, comma-separated", "none",
                                  ReadHolds),
    SettingRowOf<PageOwnSettings>("ROTDEMO_COMPARE", "phases | models", "one screen", ReadCompare),
    SettingRowOf<PageOwnSettings>("ROTDEMO_PHASE", "1 | 2 | 3", "1, with compare=models",
                                  ReadPhase),
};

constexpr std::array kLeftOut{
    LeftOutSetting{"ROTDEMO_DISPLAY", "the page is its own display"},
    LeftOutSetting{"ROTDEMO_RECORD", "the page writes no files"},
    LeftOutSetting{"ROTDEMO_DUMP", "the page writes no files"},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The way back from TakePair's naming, for messages: ROTDEMO_HOLD becomes hold. A variable without
// the prefix is returned unchanged.
std::string PageName(std::string_view variable) {
  if (!variable.starts_with(kPrefix)) return std::string(variable);
  return Lower(variable.substr(kPrefix.size()));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name or value of a form's encoding: "+" a space, %XX a byte, any other "%" as it stands.
std::string Decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      // Each byte is decoded once and its result is not looked at again: "%2B" gives a plus, not a
      // space, and "%2541" gives "%41".
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

// Splits before decoding, so an encoded %26 or %3D stays inside its name or value. Only the first
// "=" divides a pair: "a=b=c" is a with "b=c", and "hold" alone has an empty value.
std::vector<std::pair<std::string, std::string>> PageQueryPairs(std::string_view query) {
  if (query.starts_with('?')) query.remove_prefix(1);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    // Moves on before the empty-pair test, so that "a=1&&b=2" cannot loop in place. After the last
    // pair start is size + 1, which ends the loop.
    start = end + 1;
    if (pair.empty()) continue;
    const std::size_t equals = std::min(pair.find('='), pair.size());
    pairs.emplace_back(Decoded(pair.substr(0, equals)),
                       Decoded(pair.substr(std::min(equals + 1, pair.size()))));
  }
  return pairs;
}

namespace {

bool IsSettingName(std::string_view name) {
  // all_of is true for an empty range, hence the separate test for an empty name.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool HasControlCharacter(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A pair that breaks the address's rules, as its refusal's line; empty for a good one, which
// environment then holds.
std::string TakePair(const std::string& name, const std::string& value, Environment& environment) {
  if (!IsSettingName(name)) return "bad setting " + QuotedValue(name) + ": not a setting's name";
  const std::string variable = std::string(kPrefix) + Upper(name);
  const SettingNaming& naming = PageSettings().naming;
  if (HasControlCharacter(value)) {
    return RefusalLine({variable, value, "a control character is in no value"}, naming);
  }
  // emplace keeps the first value when the variable is already there, and at then points to it for
  // the message. Names are in upper case by now, so hold=1&HOLD=2 is a repeat.
  const auto [at, fresh] = environment.emplace(variable, value);
  if (fresh) return "";
  return RefusalLine(
      {variable, value, "already set to " + QuotedValue(at->second) + " (give it once)"}, naming);
}

// The query as ROTDEMO_* variables; the first pair that breaks the address's rules is refused,
// and the pairs after it are still taken. A refused processor model is kept for the menu.
Environment QueryVariables(std::string_view query, PageSettingsOutcome& outcome) {
  Environment environment;
  for (const auto& [name, value] : PageQueryPairs(query)) {
    const std::string line = TakePair(name, value, environment);
    if (line.empty()) continue;
    if (outcome.refusal.empty()) outcome.refusal = line;
    // A pair such as the second of cpu=a&cpu=b lands here: its value is quoted, and ReadPageQuery
    // then leaves outcome.cpu empty.
    if (IsSettingName(name) && std::string(kPrefix) + Upper(name) == kModelVariable) {
      outcome.refusedCpu = QuotedValue(value);
    }
  }
  return environment;
}

// The model the settings name, read by the CPU row alone: the page shows it whatever else is
// refused.
void NameTheModel(const Environment& environment, PageSettingsOutcome& outcome) {
  const auto rows = SettingRows();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [](const SettingRow& r) { return r.variable == kModelVariable; });
  Settings settings;
  // The span holds the CPU row alone, so no other setting's refusal can hide the model. With the
  // variable unset, settings keeps its default model.
  if (const auto refused = ReadSettingRows(environment, std::span(row, 1), settings)) {
    outcome.refusedCpu = QuotedValue(refused->value);
    return;
  }
  outcome.cpu = CpuModelInfoOf(settings.machine.cpu).name;
}

// What compare= and phase= leave to each screen: compare= types each screen's keys and, with
// models, chooses each screen's model; phase= chooses the phase of compare=models alone. The
// refusal of the first setting that goes against them, or nothing.
std::optional<SettingRefusal> CompareConflict(const Environment& environment,
                                              const PageOwnSettings& own) {
  // An empty value counts as not given, so "keys=" does not clash with compare=.
  const auto given = [&](const char* variable) {
    const auto at = environment.find(variable);
    return at == environment.end() || at->second.empty() ? nullptr : &at->second;
  };
  const std::string* compare = given("ROTDEMO_COMPARE");
  // compare can be dereferenced here: own.compare leaves kNone only when ReadCompare took a
  // non-empty value. This needs own to have been read from the same environment.
  if (own.compare != PageCompare::kNone && given("ROTDEMO_KEYS")) {
    return SettingRefusal{"ROTDEMO_COMPARE", *compare,
                          "each screen reaches its phase by keys of its own (give no "
                          "ROTDEMO_KEYS with it)"};
  }
  if (own.compare == PageCompare::kModels && given("ROTDEMO_CPU")) {
    return SettingRefusal{"ROTDEMO_COMPARE", *compare,
                          "it runs each period PC (give no ROTDEMO_CPU with it)"};
  }
  // Refuses phase=2 alone and with compare=phases; the same holds for *given as for compare above,
  // since a non-zero phase came from a value ReadPhase took.
  if (own.compare != PageCompare::kModels && own.phase != 0) {
    return SettingRefusal{"ROTDEMO_PHASE", *given("ROTDEMO_PHASE"),
                          "it chooses the phase of ROTDEMO_COMPARE=models alone"};
  }
  return std::nullopt;
}

}  // namespace

const FrontEndSettings<PageOwnSettings>& PageSettings() {
  // Static, so the reference returned stays valid for the whole run.
  static constexpr FrontEndSettings<PageOwnSettings> kPage{
      .naming = {"the page", PageName}, .leftOut = kLeftOut, .rows = kPageRows};
  return kPage;
}

PageSettingsOutcome ReadPageQuery(std::string_view query) {
  PageSettingsOutcome outcome;
  const Environment environment = QueryVariables(query, outcome);
  // Skipped when QueryVariables has already refused a cpu= pair, since the environment may still
  // hold an earlier value that would be named instead.
  if (outcome.refusedCpu.empty()) NameTheModel(environment, outcome);
  PageOwnSettings own;
  // A separate read for the picture flag, as outcome.own is set only on full success. Its refusal
  // is not used here.
  ReadSettingRows(environment, PageSettings().rows, own);
  outcome.picture = own.picture;
  const auto parsed = ParseSettings(environment, PageSettings());
  for (const SettingWarning& warning : parsed.warnings) {
    outcome.warnings +=
        (outcome.warnings.empty() ? "" : "; ") + WarningLine(warning, PageSettings().naming);
  }
  // Waits until the warnings are gathered, so a refused address still reports them. The address's
  // own refusal wins over the parser's.
  if (!outcome.refusal.empty()) return outcome;
  if (!parsed.settings) {
    outcome.refusal = RefusalLine(*parsed.refusal, PageSettings().naming);
    return outcome;
  }
  if (const auto conflict = CompareConflict(environment, *parsed.own)) {
    outcome.refusal = RefusalLine(*conflict, PageSettings().naming);
    return outcome;
  }
  outcome.settings = parsed.settings;
  outcome.own = parsed.own;
  return outcome;
}
