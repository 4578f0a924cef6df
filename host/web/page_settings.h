// The page's part of the settings: the address's query parameters, each named as its ROTDEMO_*
// variable in lower case without the prefix (timing for ROTDEMO_TIMING, any case accepted), the
// page's own settings (picture, hold, compare, phase), and the rules of an address: a name of
// letters, digits and _ only, no control character in a value, no setting given twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/settings.h"

// What the page shows side by side (compare=): nothing, one model's three phases, or one phase
// on the period PCs.
enum class PageCompare { kNone, kPhases, kModels };

// The settings that the page alone takes.
struct PageOwnSettings {
  bool picture = true;          // picture=none: the program finds no picture file
  std::vector<uint64_t> holds;  // hold=N,...: the retraces at which a run waits for the page
  PageCompare compare = PageCompare::kNone;
  int phase = 0;  // phase=N with compare=models, 1 to 3; 0 when unset
};

// The page's rows, naming, and the shared settings it leaves out.
const FrontEndSettings<PageOwnSettings>& PageSettings();

struct PageSettingsOutcome {
  std::optional<Settings> settings;  // nothing when a setting is refused
  std::optional<PageOwnSettings> own;
  std::string refusal;   // the line of the first refusal, in the address's order
  std::string warnings;  // the ignored settings' lines, joined by "; "
  // The processor model the address names, whatever else it refuses: its cpu= name (the
  // default when unset), or empty when that value is refused; then refusedCpu quotes it.
  std::string cpu;
  std::string refusedCpu;
  // Whether the program is to find the built-in picture, whatever else is refused.
  bool picture = true;
};

// Reads an address's query (what follows "?"), as a form encodes it: name=value pairs joined by
// "&", "+" for a space and %XX for a byte.
PageSettingsOutcome ReadPageQuery(std::string_view query);

// The query's name=value pairs, decoded, in its order (empty names left out).
std::vector<std::pair<std::string, std::string>> PageQueryPairs(std::string_view query);
