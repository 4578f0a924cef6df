/*
 * Turns the ROTDEMO_ variables of the environment into Settings or a refusal, with warnings beside
 * either. RotdemoVariables collects the variables; ParseSettings checks their names against the
 * rows, then has ReadSettingRows fill a fresh Settings from their values. A row in use names a
 * reader that parses one value, stores it in the Settings it is given, and on a bad value returns
 * false with a reason. RefusalLine and WarningLine word the results, passing names through a
 * SettingNaming so that a front end can show its own.
 */
#include "host/core/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/core/model_texts.h"
#include "host/core/shown_value.h"
#include "host/core/vbe_settings.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kPrefix = "ROTDEMO_";

// A decimal number of digits only, at most max.
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is not a digit, so "12x" is caught by stop !=
  // end. A sign is an error for an unsigned value, and so is a number too large for 64 bits.
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

// A retrace number of the script: digits only, at most kMaxScriptedRetrace.
std::optional<uint64_t> ParseRetrace(std::string_view item, std::string_view number,
                                     std::string& error) {
  // Checked before the value is parsed, so that a malformed number and one that is merely too
  // large get different messages.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    error = QuotedValue(item) + " is not N or N:KEY (N a retrace number, of digits only)";
    return std::nullopt;
  }
  const auto retrace = ParseDecimal(number, kMaxScriptedRetrace);
  if (!retrace) {
    error = QuotedValue(item) + ": a retrace number is at most " +
            std::to_string(kMaxScriptedRetrace) + " (about 40 hours of real timing)";
  }
  return retrace;
}

// A recording's file name rather than a capture folder's.
bool EndsWithGif(std::string_view path) {
  constexpr std::string_view kGif = ".gif";
  // The name must be longer than the ending: ".gif" alone is not a recording, and as it has no
  // extension in the sense of std::filesystem, ReadRecord takes it for a folder.
  return path.size() > kGif.size() &&
         EqualsIgnoringCase(path.substr(path.size() - kGif.size()), kGif);
}

std::optional<ScriptedKey> ParseScriptItem(std::string_view item, std::string& error) {
  // Only the first colon splits the item, so "5::" leaves ":" as the key's name. A comma cannot be
  // written as itself, since ParseKeyScript has already split there; hence the name Comma. Without
  // a colon the substr below takes the whole item as the number.
  const std::size_t colon = item.find(':');
  const auto retrace = ParseRetrace(item, item.substr(0, colon), error);
  if (!retrace) return std::nullopt;
  if (colon == std::string_view::npos) return ScriptedKey{*retrace, kSpaceKey};
  const std::string_view name = item.substr(colon + 1);
  const auto key = KeyStrokeFromName(name);
  if (!key) {
    error = QuotedValue(name) +
            " is not a key (one printable character, or Space, Enter, Esc, Tab, Backspace, "
            "Comma, Up, Down, Left, Right, F1 to F12)";
    return std::nullopt;
  }
  return ScriptedKey{*retrace, *key};
}

// Like the other readers of the table, it sets reason and leaves settings as they were when it
// refuses the value.
bool ReadDisplay(std::string_view value, Settings& settings, std::string& reason) {
  if (EqualsIgnoringCase(value, "window")) {
    settings.display = DisplayKind::kWindow;
  } else if (EqualsIgnoringCase(value, "headless")) {
    settings.display = DisplayKind::kHeadless;
  } else if (EqualsIgnoringCase(value, "terminal")) {
    settings.display = DisplayKind::kTerminal;
  } else {
    reason = "expected window, headless or terminal";
    return false;
  }
  return true;
}

bool ReadTiming(std::string_view value, Settings& settings, std::string& reason) {
  if (EqualsIgnoringCase(value, "real")) {
    settings.machine.timing = Timing::kReal;
  } else if (EqualsIgnoringCase(value, "virtual")) {
    settings.machine.timing = Timing::kVirtual;
  } else {
    reason = "expected real or virtual";
    return false;
  }
  return true;
}

// A window or a terminal keeps the host's time, a headless run is deterministic.
void DefaultTiming(Settings& settings) {
  settings.machine.timing =
      settings.display == DisplayKind::kHeadless ? Timing::kVirtual : Timing::kReal;
}

bool ReadCpu(std::string_view value, Settings& settings, std::string& reason) {
  const auto model = CpuModelNamed(value);
  if (!model) {
    reason = "expected " + std::string(CpuModelNames());
    return false;
  }
  settings.machine.cpu = *model;
  return true;
}

bool ReadKeys(std::string_view value, Settings& settings, std::string& reason) {
  auto keys = ParseKeyScript(value, reason);
  if (!keys) return false;
  settings.keys = std::move(*keys);
  return true;
}

bool ReadRecord(std::string_view value, Settings& settings, std::string& reason) {
  // The null device is the usual way to throw an output away: a recording that goes nowhere.
  if (EndsWithGif(value) || value == "/dev/null") {
    settings.recordAnimation = std::string(value);
    return true;
  }
  // A name such as movie.mp4 asks for a file that rotdemo does not make: not a folder of PNGs.
  // A folder that exists (one made by mktemp -d, say) is a folder whatever its name.
  std::error_code unknown;
  const std::filesystem::path path(value);
  // "frames.v2/" passes because a path ending in a slash has an empty file name and so no
  // extension; "frames.v2" passes only if that folder exists. The error_code overload makes a
  // failed look-up count as no folder instead of throwing.
  if (!path.extension().empty() && !std::filesystem::is_directory(path, unknown)) {
    reason =
        "a recording is a GIF file (a name ending in .gif); a capture folder is a name without "
        "an extension, or one ending in / (frames, frames.v2/)";
    return false;
  }
  settings.recordFolder = std::string(value);
  return true;
}

bool ReadDump(std::string_view value, Settings& settings, std::string&) {
  settings.dumpFile = std::string(value);
  return true;
}

bool ReadFreeMemory(std::string_view value, Settings& settings, std::string& reason) {
  // The limit is applied to the 64-bit value, before the cast below narrows it.
  const auto bytes = ParseDecimal(value, kMaxFreeMemory);
  if (!bytes) {
    reason = "expected a number of bytes from 0 to " + std::to_string(kMaxFreeMemory);
    return false;
  }
  settings.machine.freeMemoryBytes = static_cast<uint32_t>(*bytes);
  return true;
}

bool ReadVbe(std::string_view value, Settings& settings, std::string& reason) {
  auto vbe = ParseVbeVersion(value, reason);
  if (!vbe) return false;
  // Replaces the whole VESA description, its mode list included. ROTDEMO_VBE therefore has to be
  // read before ROTDEMO_VBE_MODES, which replaces the list alone; the other way round the person's
  // modes would be lost.
  settings.machine.vbe = std::move(*vbe);
  return true;
}

bool ReadVbeModes(std::string_view value, Settings& settings, std::string& reason) {
  auto modes = ParseVbeModes(value, reason);
  if (!modes) return false;
  settings.machine.vbe.modes = std::move(*modes);
  return true;
}

bool ReadStartMode(std::string_view value, Settings& settings, std::string& reason) {
  // The modes accepted depend on what the two VESA readers have stored by now, so this row has to
  // stay below theirs.
  const auto mode = ParseStartMode(value, settings.machine.vbe, reason);
  if (!mode) return false;
  settings.machine.startMode = *mode;
  return true;
}

// kSettingRows is constexpr, so this text has to be put together at compile time; taking the model
// names from WritePeriodModelNames saves keeping a second list here.
constexpr void WriteSlowdownAdvice(TextSink& text) {
  text +=
      "it is gone: the host model runs at the host's own speed; for a period PC's speed use "
      "ROTDEMO_CPU=";
  WritePeriodModelNames(text);
  text += " instead";
}

// The settings, in reading order: the start mode is checked against the VESA rows above it,
// the timing's default follows the display.
constexpr std::array kSettingRows{
    SettingRow("ROTDEMO_DISPLAY", "window | headless | terminal", "window", ReadDisplay),
    SettingRow("ROTDEMO_TIMING", "real | virtual",
               "real with a window or a terminal, virtual headless", ReadTiming)
        .WhenUnset(DefaultTiming),
    SettingRow("ROTDEMO_CPU", BuiltText<WriteCpuModelListing>(),
               CpuModelInfoOf(kDefaultCpuModel).name, ReadCpu),
    SettingRow("ROTDEMO_KEYS", "N or N:KEY, comma-separated", "none", ReadKeys),
    SettingRow("ROTDEMO_RECORD", "a folder, or a file ending in .gif", "none", ReadRecord),
    SettingRow("ROTDEMO_DUMP", "a file", "none", ReadDump),
    SettingRow("ROTDEMO_FREE_MEMORY", "0 to 589824", "589824", ReadFreeMemory),
    // It stretched the host model's computing, which could not show the period's costs.
    SettingRow::RetiredRow("ROTDEMO_SLOWDOWN", BuiltText<WriteSlowdownAdvice>()),
    SettingRow("ROTDEMO_VBE", "none, 1.0, 1.1, 1.2, 2.0, 3.0", "2.0", ReadVbe),
    SettingRow("ROTDEMO_VBE_MODES",
               "NUMh:WxHxBPP entries, suffixes :unsupported, :fails, :unanswered",
               "21 modes of a 4 MiB card, 150h 320x200x8 among them", ReadVbeModes),
    SettingRow("ROTDEMO_START_MODE", "3, 13h or a mode of the list", "3", ReadStartMode),
};

bool Named(std::span<const std::string_view> names, std::string_view variable) {
  return std::find(names.begin(), names.end(), variable) != names.end();
}

// The variables that no row takes, and the retired ones.
std::vector<SettingWarning> Warnings(const Environment& environment,
                                     std::span<const SettingRow> rows,
                                     std::span<const std::string_view> alsoKnown) {
  std::vector<SettingWarning> warnings;
  for (const auto& entry : environment) {
    const std::string& variable = entry.first;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const SettingRow& r) { return r.variable == variable; });
    if (row == rows.end()) {
      // The empty advice marks the name as unknown: WarningLine tells a possible typo from a
      // retired setting by it. Names in alsoKnown belong to no row but pass without a warning.
      if (!Named(alsoKnown, variable)) warnings.push_back({variable, {}});
    } else if (row->Retired()) {
      warnings.push_back({variable, row->retiredAdvice});
    }
  }
  return warnings;
}

// The first variable, in table order, that the front end leaves out.
std::optional<SettingRefusal> LeftOutVariable(const Environment& environment,
                                              std::span<const SettingRow> rows,
                                              std::span<const LeftOutSetting> leftOut) {
  // Going through the rows rather than the environment makes the table decide which variable is
  // reported when several are left out. A retired variable is passed over here, since it only
  // earns a warning.
  for (const SettingRow& row : rows) {
    const auto found = environment.find(std::string(row.variable));
    if (found == environment.end() || row.Retired()) continue;
    for (const LeftOutSetting& out : leftOut) {
      if (out.variable == row.variable) {
        return SettingRefusal{found->first, found->second, std::string(out.why), true};
      }
    }
  }
  return std::nullopt;
}

// Whether a name of a variable may go on at text[at] (ROTDEMO_VBE_MODES, not ROTDEMO_VBE).
bool NameGoesOn(std::string_view text, std::size_t at) {
  // Lower-case letters end a name, as do "=", a space and the end of the text.
  if (at >= text.size()) return false;
  const char c = text[at];
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Environment RotdemoVariables(const char* const* environment) {
  Environment variables;
  // The array ends with a null pointer, and a null array gives no variables.
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    // The name ends at the first "=", so a value may hold more of them: "ROTDEMO_KEYS=5:=" has the
    // value "5:=".
    const std::size_t equals = text.find('=');
    if (!text.starts_with(kPrefix) || equals == std::string_view::npos) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

// The table has static storage, so the span stays valid for the whole run.
std::span<const SettingRow> SettingRows() { return kSettingRows; }

std::string SettingNaming::Name(std::string_view variable) const {
  // Without a nameOf function the variable's own name is shown.
  return nameOf ? nameOf(variable) : std::string(variable);
}

// The quoted values (QuotedValue's: no double quote inside) are the person's own text, left
// as they are.
std::string SettingNaming::Worded(std::string_view line) const {
  std::string worded;
  bool quoted = false;
  for (std::size_t at = 0; at < line.size();) {
    // Each double quote flips the state and is then copied like any other character. A quote
    // inside a quoted value would flip it too early, which is why the values must hold none.
    if (line[at] == '"') quoted = !quoted;
    if (quoted || !line.substr(at).starts_with(kPrefix)) {
      worded += line[at++];
      continue;
    }
    std::size_t end = at + kPrefix.size();
    while (NameGoesOn(line, end)) ++end;
    // In "use ROTDEMO_CPU=" the name ends before the "=", so the front end's name replaces
    // ROTDEMO_CPU alone and the rest is copied.
    const std::string_view variable = line.substr(at, end - at);
    // With nothing after the prefix, as in ROTDEMO_*, the text speaks of the variables as a group
    // and there is no single name to translate.
    worded += end == at + kPrefix.size() ? std::string(variable) : Name(variable);  // ROTDEMO_*
    at = end;
  }
  return worded;
}

SettingsOutcome ParseSettings(const Environment& environment, std::span<const SettingRow> rows,
                              std::span<const LeftOutSetting> leftOut,
                              std::span<const std::string_view> alsoKnown) {
  SettingsOutcome outcome;
  // Collected first, so that the warnings are there even when a refusal returns early.
  outcome.warnings = Warnings(environment, rows, alsoKnown);
  outcome.refusal = LeftOutVariable(environment, rows, leftOut);
  if (outcome.refusal) return outcome;
  Settings settings;
  // The rows fill a local Settings that is moved into the outcome only if none refused, so a
  // caller never sees half-read settings.
  outcome.refusal = ReadSettingRows(environment, rows, settings);
  if (!outcome.refusal) outcome.settings = std::move(settings);
  return outcome;
}

std::string RefusalLine(const SettingRefusal& refusal, const SettingNaming& naming) {
  const std::string name = naming.Name(refusal.variable);
  // The value is not shown here because it does not matter: the front end refuses the variable
  // whatever it holds.
  if (refusal.leftOut) {
    return name + " is not a setting of " + std::string(naming.frontEnd) + " (" +
           naming.Worded(refusal.reason) + ")";
  }
  return "bad setting " + name + "=" + QuotedValue(refusal.value) + ": " +
         naming.Worded(refusal.reason);
}

std::string WarningLine(const SettingWarning& warning, const SettingNaming& naming) {
  const std::string name = naming.Name(warning.variable);
  if (warning.retiredAdvice.empty()) {
    return name + " is not a setting of rotdemo (a typo?); ignored";
  }
  return name + " is no longer a setting of rotdemo (" + naming.Worded(warning.retiredAdvice) +
         "); ignored";
}

std::optional<std::vector<ScriptedKey>> ParseKeyScript(std::string_view script,
                                                       std::string& error) {
  std::vector<ScriptedKey> keys;
  // An empty script is valid and types nothing. Without this line the loop would take it as one
  // empty item and refuse it, as it does the empty item after the comma in "5,".
  if (script.empty()) return keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = script.find(',', start);
    // For the last item comma is npos; the count is then still far larger than what is left, and
    // substr cuts it to the end of the script.
    const auto key = ParseScriptItem(script.substr(start, comma - start), error);
    if (!key) return std::nullopt;
    keys.push_back(*key);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The items may be written in any order. A stable sort keeps keys of the same retrace as
  // written: "10:B,5:A,10:C" becomes A, B, C, where a plain sort could swap B and C.
  std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
    return a.retrace < b.retrace;
  });
  return keys;
}
