#include "host/core/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/core/vbe_settings.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kPrefix = "ROTDEMO_";

constexpr std::array<std::string_view, 10> kKnownVariables{
    "ROTDEMO_DISPLAY", "ROTDEMO_TIMING",      "ROTDEMO_CPU",       "ROTDEMO_KEYS",
    "ROTDEMO_RECORD",  "ROTDEMO_DUMP",        "ROTDEMO_VBE",       "ROTDEMO_FREE_MEMORY",
    "ROTDEMO_VBE_MODES", "ROTDEMO_START_MODE"};

// Settings of earlier versions: set, each gets a warning with what to use instead.
struct RetiredVariable {
  std::string_view name;
  std::string (*instead)();
};
const RetiredVariable kRetiredVariables[] = {
    {"ROTDEMO_SLOWDOWN",
     [] {
       return "the host model runs at the host's own speed; for a period PC's speed set "
              "ROTDEMO_CPU to " +
              PeriodModelNames();
     }},
};

// The warning for a variable that is not a setting, or nothing for one that is.
std::optional<std::string> WarningFor(const std::string& name) {
  for (const RetiredVariable& retired : kRetiredVariables) {
    if (name == retired.name) {
      return name + " is gone (" + retired.instead() + "); ignored";
    }
  }
  if (std::find(kKnownVariables.begin(), kKnownVariables.end(), name) != kKnownVariables.end()) {
    return std::nullopt;
  }
  return name + " is not a setting of rotdemo (a typo?); ignored";
}

// The value as it can be shown on one line: printable ASCII as it stands, other bytes as \xNN.
std::string Quoted(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown + "\"";
}

std::string Refusal(std::string_view name, std::string_view value, std::string_view reason) {
  return std::string(name) + "=" + Quoted(value) + ": " + std::string(reason);
}

// A decimal number of digits only, at most max.
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

std::optional<ScriptedKey> ParseScriptItem(std::string_view item, std::string& error) {
  const std::size_t colon = item.find(':');
  const std::string_view number = item.substr(0, colon);
  const auto retrace = ParseDecimal(number, UINT64_MAX - kIdleRetraceLimit);
  if (!retrace) {
    error = Quoted(item) + " does not begin with a retrace number";
    return std::nullopt;
  }
  if (colon == std::string_view::npos) return ScriptedKey{*retrace, kSpaceKey};
  const std::string_view name = item.substr(colon + 1);
  const auto key = KeyStrokeFromName(name);
  if (!key) {
    error = Quoted(name) +
            " is not a key (one printable character, or Space, Enter, Esc, Tab, Backspace, "
            "Comma, Up, Down, Left, Right, F1 to F12)";
    return std::nullopt;
  }
  return ScriptedKey{*retrace, *key};
}

class SettingsReader {
 public:
  explicit SettingsReader(const Environment& environment) : environment_(environment) {}

  SettingsOutcome Read() {
    SettingsOutcome outcome;
    for (const auto& [name, value] : environment_) {
      if (auto warning = WarningFor(name)) outcome.warnings.push_back(std::move(*warning));
    }
    Settings settings;
    if (ReadDisplay(settings) && ReadTiming(settings) && ReadCpu(settings) && ReadKeys(settings) &&
        ReadFolders(settings) && ReadFreeMemory(settings) &&
        ReadVbe(settings)) {
      outcome.settings = settings;
    } else {
      outcome.error = error_;
    }
    return outcome;
  }

 private:
  // The variable's value, when set and not empty.
  std::optional<std::string_view> Value(std::string_view name) const {
    const auto found = environment_.find(std::string(name));
    if (found == environment_.end() || found->second.empty()) return std::nullopt;
    return std::string_view(found->second);
  }

  bool Refuse(std::string_view name, std::string_view value, std::string_view reason) {
    error_ = Refusal(name, value, reason);
    return false;
  }

  bool ReadDisplay(Settings& settings) {
    const auto value = Value("ROTDEMO_DISPLAY");
    if (!value || EqualsIgnoringCase(*value, "window")) {
      settings.display = DisplayKind::kWindow;
    } else if (EqualsIgnoringCase(*value, "headless")) {
      settings.display = DisplayKind::kHeadless;
    } else {
      return Refuse("ROTDEMO_DISPLAY", *value, "expected window or headless");
    }
    return true;
  }

  bool ReadTiming(Settings& settings) {
    const auto value = Value("ROTDEMO_TIMING");
    if (!value) {
      settings.machine.timing =
          settings.display == DisplayKind::kWindow ? Timing::kReal : Timing::kVirtual;
    } else if (EqualsIgnoringCase(*value, "real")) {
      settings.machine.timing = Timing::kReal;
    } else if (EqualsIgnoringCase(*value, "virtual")) {
      settings.machine.timing = Timing::kVirtual;
    } else {
      return Refuse("ROTDEMO_TIMING", *value, "expected real or virtual");
    }
    return true;
  }

  bool ReadCpu(Settings& settings) {
    const auto value = Value("ROTDEMO_CPU");
    if (!value) return true;
    const auto model = CpuModelNamed(*value);
    if (!model) return Refuse("ROTDEMO_CPU", *value, "expected " + std::string(CpuModelNames()));
    settings.machine.cpu = *model;
    return true;
  }

  bool ReadKeys(Settings& settings) {
    const auto value = Value("ROTDEMO_KEYS");
    if (!value) return true;
    std::string reason;
    auto keys = ParseKeyScript(*value, reason);
    if (!keys) return Refuse("ROTDEMO_KEYS", *value, reason);
    settings.keys = std::move(*keys);
    return true;
  }

  bool ReadFolders(Settings& settings) {
    if (const auto value = Value("ROTDEMO_RECORD")) settings.recordFolder = std::string(*value);
    if (const auto value = Value("ROTDEMO_DUMP")) settings.dumpFile = std::string(*value);
    return true;
  }

  bool ReadFreeMemory(Settings& settings) {
    const auto value = Value("ROTDEMO_FREE_MEMORY");
    if (!value) return true;
    const auto bytes = ParseDecimal(*value, kMaxFreeMemory);
    if (!bytes) {
      return Refuse("ROTDEMO_FREE_MEMORY", *value,
                    "expected a number of bytes from 0 to " + std::to_string(kMaxFreeMemory));
    }
    settings.machine.freeMemoryBytes = static_cast<uint32_t>(*bytes);
    return true;
  }

  bool ReadVbe(Settings& settings) {
    std::string reason;
    if (const auto value = Value("ROTDEMO_VBE")) {
      auto vbe = ParseVbeVersion(*value, reason);
      if (!vbe) return Refuse("ROTDEMO_VBE", *value, reason);
      settings.machine.vbe = std::move(*vbe);
    }
    if (const auto value = Value("ROTDEMO_VBE_MODES")) {
      auto modes = ParseVbeModes(*value, reason);
      if (!modes) return Refuse("ROTDEMO_VBE_MODES", *value, reason);
      settings.machine.vbe.modes = std::move(*modes);
    }
    if (const auto value = Value("ROTDEMO_START_MODE")) {
      const auto mode = ParseStartMode(*value, settings.machine.vbe, reason);
      if (!mode) return Refuse("ROTDEMO_START_MODE", *value, reason);
      settings.machine.startMode = *mode;
    }
    return true;
  }

  const Environment& environment_;
  std::string error_;
};

}  // namespace

Environment RotdemoVariables(const char* const* environment) {
  Environment variables;
  for (const char* const* entry = environment; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (!text.starts_with(kPrefix) || equals == std::string_view::npos) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

SettingsOutcome ParseSettings(const Environment& environment) {
  return SettingsReader(environment).Read();
}

std::optional<std::vector<ScriptedKey>> ParseKeyScript(std::string_view script,
                                                       std::string& error) {
  std::vector<ScriptedKey> keys;
  if (script.empty()) return keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = script.find(',', start);
    const auto key = ParseScriptItem(script.substr(start, comma - start), error);
    if (!key) return std::nullopt;
    keys.push_back(*key);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
    return a.retrace < b.retrace;
  });
  return keys;
}
