// The machine settings: ROTDEMO_* environment variables, each checked before the program starts.
// docs/machine-settings.md lists them with their values and defaults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/core/key_names.h"
#include "platform/pc/machine.h"

// How much slower than the host the program's own computing runs in real timing on the host
// processor model: enough that the three phases turn at visibly different speeds.
constexpr double kDefaultSlowdown = 500.0;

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
  std::optional<std::filesystem::path> dumpFile;
  // The emulated PC: an i386DX-33 in real timing (and the host slowed down) unless set
  // otherwise.
  MachineConfig machine{
      .timing = Timing::kReal, .slowdown = kDefaultSlowdown, .cpu = CpuModel::k386Dx33};
};

// The ROTDEMO_* variables, by name.
using Environment = std::map<std::string, std::string>;

// The ROTDEMO_* variables of an environment block (environ's layout).
Environment RotdemoVariables(const char* const* environment);

struct SettingsOutcome {
  std::optional<Settings> settings;   // nothing when a value is refused
  std::string error;                  // then: one line naming the variable and the reason
  std::vector<std::string> warnings;  // unknown ROTDEMO_* variables, one line each
};

// Checks every variable; an empty value counts as not set.
SettingsOutcome ParseSettings(const Environment& environment);

// The key script of ROTDEMO_KEYS: comma-separated N or N:KEY (a bare N types Space), ordered
// by N; an empty script has no keys. Nothing, with the reason in error, for a malformed script.
std::optional<std::vector<ScriptedKey>> ParseKeyScript(std::string_view script, std::string& error);
