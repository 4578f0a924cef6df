// The machine settings: ROTDEMO_* environment variables, each checked before the program starts.
// docs/machine-settings.md lists them with their values and defaults.
#pragma once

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

enum class DisplayKind { kWindow, kHeadless };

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

// The front ends that read the settings: the native program (environment variables) and the
// web page (query parameters).
enum class FrontEnd { kNative, kPage };

// The name by which a front end calls a variable: ROTDEMO_TIMING natively, timing on the page.
std::string SettingName(std::string_view variable, FrontEnd frontEnd);

// Reads a set, non-empty value into settings; false with a one-line reason when it is refused.
// Reasons that cite another variable name it as frontEnd does.
using SettingReader = bool (*)(std::string_view value, Settings& settings, FrontEnd frontEnd,
                               std::string& reason);

// One setting: what the parser, the known names, the front ends' refusals, the documentation's
// test and the help listing read. Rows are read in table order, so a reader may use what the
// rows above it have read.
struct SettingRow {
  constexpr SettingRow(std::string_view variableName, std::string_view shownValues,
                       std::string_view shownDefault, SettingReader reader)
      : variable(variableName), values(shownValues), byDefault(shownDefault), read(reader) {}

  // A retired setting: its variable is ignored with a warning giving advice ("use ... instead").
  static constexpr SettingRow RetiredRow(std::string_view variableName, std::string_view advice) {
    SettingRow row(variableName, "", "", nullptr);
    row.retiredAdvice = advice;
    return row;
  }
  constexpr SettingRow NativeOnly() const {
    SettingRow row = *this;
    row.page = false;
    return row;
  }
  // A default that depends on the rows above.
  constexpr SettingRow WhenUnset(void (*apply)(Settings&)) const {
    SettingRow row = *this;
    row.whenUnset = apply;
    return row;
  }

  bool Retired() const { return read == nullptr; }
  bool TakenBy(FrontEnd frontEnd) const { return frontEnd == FrontEnd::kNative ? native : page; }

  std::string_view variable;   // ROTDEMO_...
  std::string_view values;     // as a listing shows them: "real | virtual"
  std::string_view byDefault;  // "none" when unset means nothing
  SettingReader read = nullptr;
  bool native = true;  // which front ends take it
  bool page = true;
  void (*whenUnset)(Settings&) = nullptr;
  std::string_view retiredAdvice;
};

// The settings of rotdemo, in reading order (a listing leaves out the retired rows).
std::span<const SettingRow> SettingRows();

// A refused setting, for the front end to word.
struct SettingRefusal {
  std::string variable;  // as the environment names it: ROTDEMO_...
  std::string value;
  std::string reason;          // why the value is refused
  bool otherFrontEnd = false;  // the variable is a setting of another front end only
  friend bool operator==(const SettingRefusal&, const SettingRefusal&) = default;
};

// A ROTDEMO_* variable that is ignored: unknown (a typo?) or retired.
struct SettingWarning {
  std::string variable;
  std::string_view retiredAdvice;  // empty for an unknown variable
  friend bool operator==(const SettingWarning&, const SettingWarning&) = default;
};

struct SettingsOutcome {
  std::optional<Settings> settings;       // nothing when a value is refused
  std::optional<SettingRefusal> refusal;  // then: the first refusal
  std::vector<SettingWarning> warnings;   // the ignored variables, by name
};

// Checks every variable that rows name; an empty value counts as not set. frontEnd refuses
// the variables of another front end (before any value is read) and names the variables in
// the reasons.
SettingsOutcome ParseSettings(const Environment& environment, FrontEnd frontEnd = FrontEnd::kNative,
                              std::span<const SettingRow> rows = SettingRows());

// The one line of a refusal or a warning, naming the variable as frontEnd does.
std::string RefusalLine(const SettingRefusal& refusal, FrontEnd frontEnd);
std::string WarningLine(const SettingWarning& warning, FrontEnd frontEnd);

// The key script of ROTDEMO_KEYS: comma-separated N or N:KEY (a bare N types Space), ordered
// by N; an empty script has no keys. Nothing, with the reason in error, for a malformed script.
std::optional<std::vector<ScriptedKey>> ParseKeyScript(std::string_view script, std::string& error);
