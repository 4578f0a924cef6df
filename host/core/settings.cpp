#include "host/core/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/core/shown_value.h"
#include "host/core/vbe_settings.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kPrefix = "ROTDEMO_";
constexpr double kMaxSlowdown = 1'000'000.0;  // keeps the stretched times far inside 64 bits

constexpr std::array<std::string_view, 11> kKnownVariables{
    "ROTDEMO_DISPLAY",     "ROTDEMO_TIMING",    "ROTDEMO_CPU",       "ROTDEMO_KEYS",
    "ROTDEMO_RECORD",      "ROTDEMO_SLOWDOWN",  "ROTDEMO_DUMP",      "ROTDEMO_VBE",
    "ROTDEMO_FREE_MEMORY", "ROTDEMO_VBE_MODES", "ROTDEMO_START_MODE"};

std::string Refusal(std::string_view name, std::string_view value, std::string_view reason) {
  return std::string(name) + "=" + QuotedValue(value) + ": " + std::string(reason);
}

// A decimal number of digits only, at most max.
std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value > max) return std::nullopt;
  return value;
}

// A decimal number: digits with an optional fraction and exponent (strtod alone would also
// take spaces, a plus sign and hexadecimal; not every C++ library has from_chars for double).
std::optional<double> ParseDecimalNumber(std::string_view text) {
  if (text.empty() || text.front() == '+' ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string copy(text);
  char* stop = nullptr;
  const double value = std::strtod(copy.c_str(), &stop);
  if (stop != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseSlowdown(std::string_view text) {
  const auto parsed = ParseDecimalNumber(text);
  if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
  const double value = *parsed;
  if (value < 1.0 || value > kMaxSlowdown) return std::nullopt;
  return value;
}

// A retrace number of the script: digits only, at most kMaxScriptedRetrace.
std::optional<uint64_t> ParseRetrace(std::string_view item, std::string_view number,
                                     std::string& error) {
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    error = QuotedValue(item) + " does not begin with a retrace number";
    return std::nullopt;
  }
  const auto retrace = ParseDecimal(number, kMaxScriptedRetrace);
  if (!retrace) {
    error = QuotedValue(item) + ": a retrace number is at most " +
            std::to_string(kMaxScriptedRetrace) + " (about 40 hours of real timing)";
  }
  return retrace;
}

std::optional<ScriptedKey> ParseScriptItem(std::string_view item, std::string& error) {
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

class SettingsReader {
 public:
  explicit SettingsReader(const Environment& environment) : environment_(environment) {}

  SettingsOutcome Read() {
    SettingsOutcome outcome;
    for (const auto& [name, value] : environment_) {
      if (std::find(kKnownVariables.begin(), kKnownVariables.end(), name) ==
          kKnownVariables.end()) {
        outcome.warnings.push_back(name + " is not a setting of rotdemo (a typo?); ignored");
      }
    }
    Settings settings;
    if (ReadDisplay(settings) && ReadTiming(settings) && ReadCpu(settings) && ReadKeys(settings) &&
        ReadFolders(settings) && ReadFreeMemory(settings) && ReadSlowdown(settings) &&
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

  bool ReadSlowdown(Settings& settings) {
    const auto value = Value("ROTDEMO_SLOWDOWN");
    if (!value) return true;
    const auto slowdown = ParseSlowdown(*value);
    if (!slowdown) {
      return Refuse("ROTDEMO_SLOWDOWN", *value,
                    "expected a number from 1 (host speed) to 1000000, such as 100 or 2.5");
    }
    settings.machine.slowdown = *slowdown;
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
