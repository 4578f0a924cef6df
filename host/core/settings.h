// The machine settings: ROTDEMO_* variables, each checked before the program starts, in the
// environment of the native program or in the address of the page. The shared rows are here;
// each front end adds its own naming and rows (FrontEndSettings), the core lists none.
// docs/machine-settings.md lists them with their values and defaults.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_names.h"
#include "platform/pc/machine_config.h"

// A headless run ends this many retraces after its last scripted key (or after retrace 0).
constexpr uint64_t kIdleRetraceLimit = 1000;

// The latest retrace a key can be scripted for: about 40 hours of real timing, minutes of
// virtual, so that a headless run always ends.
constexpr uint64_t kMaxScriptedRetrace = 10'000'000;

enum class DisplayKind { kWindow, kHeadless, kTerminal };

// A key of the script, typed at the start of a retrace (0: before the program starts).
struct ScriptedKey {
  uint64_t retrace = 0;
  KeyStroke key;
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

struct Settings {
  DisplayKind display = DisplayKind::kWindow;
  std::vector<ScriptedKey> keys;  // by retrace; keys of one retrace in the order given
  std::optional<std::filesystem::path> recordFolder;
  std::optional<std::filesystem::path> recordAnimation;  // ROTDEMO_RECORD naming a .gif file
  std::optional<std::filesystem::path> dumpFile;
  // The emulated PC: an i386DX-33 in real timing unless set otherwise.
  MachineConfig machine{.timing = Timing::kReal, .cpu = kDefaultCpuModel};
};

// The ROTDEMO_* variables, by name.
using Environment = std::map<std::string, std::string>;

// The ROTDEMO_* variables of an environment block (environ's layout).
Environment RotdemoVariables(const char* const* environment);

// A setting's reader: reads a set, non-empty value into target, or gives a one-line reason why
// it is refused. A reason that cites another setting names its variable (ROTDEMO_VBE): each
// front end words it with its own names.
template <typename Target>
using SettingReaderOf = bool (*)(std::string_view value, Target& target, std::string& reason);

// One setting: what the parser, the known names, the front ends' refusals, the documentation's
// test and the help listing read. Rows are read in table order, so a reader may use what the
// rows above it have read. Target is what the rows read into: the shared rows read into
// Settings, a front end's own rows into that front end's own settings.
template <typename Target>
struct SettingRowOf {
  constexpr SettingRowOf(std::string_view variableName, std::string_view shownValues,
                         std::string_view shownDefault, SettingReaderOf<Target> reader)
      : variable(variableName), values(shownValues), byDefault(shownDefault), read(reader) {}

  // A retired setting: its variable is ignored with a warning giving advice ("use ... instead").
  static constexpr SettingRowOf RetiredRow(std::string_view variableName, std::string_view advice) {
    SettingRowOf row(variableName, "", "", nullptr);
    row.retiredAdvice = advice;
    return row;
  }
  // A default that depends on the rows above.
  constexpr SettingRowOf WhenUnset(void (*apply)(Target&)) const {
    SettingRowOf row = *this;
    row.whenUnset = apply;
    return row;
  }

  bool Retired() const { return read == nullptr; }

  std::string_view variable;   // ROTDEMO_...
  std::string_view values;     // as a listing shows them: "real | virtual"
  std::string_view byDefault;  // "none" when unset means nothing
  SettingReaderOf<Target> read = nullptr;
  void (*whenUnset)(Target&) = nullptr;
  std::string_view retiredAdvice;
};

using SettingRow = SettingRowOf<Settings>;

// The shared settings, in reading order: every front end's, unless it leaves one out (a
// listing leaves out the retired rows).
std::span<const SettingRow> SettingRows();

// A refused setting, for the front end to word.
struct SettingRefusal {
  std::string variable;  // as the environment names it: ROTDEMO_...
  std::string value;
  std::string reason;    // why the value is refused, or why the front end leaves the setting out
  bool leftOut = false;  // a shared setting that this front end does not take
  friend bool operator==(const SettingRefusal&, const SettingRefusal&) = default;
};

// A ROTDEMO_* variable that is ignored: unknown (a typo?) or retired.
struct SettingWarning {
  std::string variable;
  std::string_view retiredAdvice;  // empty for an unknown variable
  friend bool operator==(const SettingWarning&, const SettingWarning&) = default;
};

// A shared setting that a front end does not take, and why (it is refused before any value is
// read).
struct LeftOutSetting {
  std::string_view variable;
  std::string_view why;  // "the page writes no files"
};

// How a front end names the settings: its own name, as a refusal says it ("the page"), and the
// name by which it calls a variable (nullptr: as the environment does, ROTDEMO_TIMING).
struct SettingNaming {
  std::string_view frontEnd;
  std::string (*nameOf)(std::string_view variable) = nullptr;

  std::string Name(std::string_view variable) const;
  // line with every variable it cites, outside the quoted values, named as the front end does.
  std::string Worded(std::string_view line) const;
};

// The one line of a refusal or a warning, worded as the front end names its settings.
std::string RefusalLine(const SettingRefusal& refusal, const SettingNaming& naming);
std::string WarningLine(const SettingWarning& warning, const SettingNaming& naming);

struct SettingsOutcome {
  std::optional<Settings> settings;       // nothing when a value is refused
  std::optional<SettingRefusal> refusal;  // then: the first refusal
  std::vector<SettingWarning> warnings;   // the ignored variables, by name
};

// Checks every variable that rows name; an empty value counts as not set. The settings left
// out are refused before any value is read; the variables named in alsoKnown are no typos
// (a front end's own rows).
SettingsOutcome ParseSettings(const Environment& environment,
                              std::span<const SettingRow> rows = SettingRows(),
                              std::span<const LeftOutSetting> leftOut = {},
                              std::span<const std::string_view> alsoKnown = {});

// Reads the rows in order into target; the first refusal ends the reading. Unset rows (and
// empty values) take their WhenUnset default.
template <typename Target>
std::optional<SettingRefusal> ReadSettingRows(const Environment& environment,
                                              std::span<const SettingRowOf<Target>> rows,
                                              Target& target) {
  for (const SettingRowOf<Target>& row : rows) {
    if (row.Retired()) continue;
    const auto found = environment.find(std::string(row.variable));
    if (found == environment.end() || found->second.empty()) {
      if (row.whenUnset) row.whenUnset(target);
      continue;
    }
    std::string reason;
    if (!row.read(found->second, target, reason)) {
      return SettingRefusal{found->first, found->second, reason};
    }
  }
  return std::nullopt;
}

// What a front end adds to the shared settings, as a command line's sub-parser adds its own
// options: its naming, the shared settings it leaves out, and its own rows, read into Own after
// the shared ones.
template <typename Own>
struct FrontEndSettings {
  SettingNaming naming;
  std::span<const LeftOutSetting> leftOut;
  std::span<const SettingRowOf<Own>> rows;

  bool Takes(const SettingRow& row) const {
    for (const LeftOutSetting& out : leftOut) {
      if (out.variable == row.variable) return false;
    }
    return true;
  }
};

// A front end without settings of its own.
struct NoOwnSettings {};

template <typename Own>
struct FrontEndSettingsOutcome : SettingsOutcome {
  std::optional<Own> own;  // with settings: the front end's own
};

// The shared settings and the front end's own.
template <typename Own>
FrontEndSettingsOutcome<Own> ParseSettings(const Environment& environment,
                                           const FrontEndSettings<Own>& frontEnd) {
  std::vector<std::string_view> own;
  for (const SettingRowOf<Own>& row : frontEnd.rows) own.push_back(row.variable);
  FrontEndSettingsOutcome<Own> outcome;
  static_cast<SettingsOutcome&>(outcome) =
      ParseSettings(environment, SettingRows(), frontEnd.leftOut, own);
  for (const SettingRowOf<Own>& row : frontEnd.rows) {
    if (row.Retired() && environment.contains(std::string(row.variable))) {
      outcome.warnings.push_back({std::string(row.variable), row.retiredAdvice});
    }
  }
  std::sort(
      outcome.warnings.begin(), outcome.warnings.end(),
      [](const SettingWarning& a, const SettingWarning& b) { return a.variable < b.variable; });
  if (!outcome.settings) return outcome;
  Own settings{};
  outcome.refusal = ReadSettingRows<Own>(environment, frontEnd.rows, settings);
  if (outcome.refusal) {
    outcome.settings.reset();
  } else {
    outcome.own = std::move(settings);
  }
  return outcome;
}

// The key script of ROTDEMO_KEYS: comma-separated N or N:KEY (a bare N types Space), ordered
// by N; an empty script has no keys. Nothing, with the reason in error, for a malformed script.
std::optional<std::vector<ScriptedKey>> ParseKeyScript(std::string_view script, std::string& error);
