// The page's part of the settings: the address's query parameters, each named as its ROTDEMO_*
// variable in lower case without the prefix (timing for ROTDEMO_TIMING, any case accepted), the
// page's own settings (picture, hold), and the rules of an address: a name of letters, digits
// and _ only, no control character in a value, no setting given twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/settings.h"

// The settings that the page alone takes.
struct PageOwnSettings {
  bool picture = true;          // picture=none: the program finds no picture file
  std::vector<uint64_t> holds;  // hold=N,...: the retraces at which a run waits for the page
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
