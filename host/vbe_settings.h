// The machine settings of the emulated VESA BIOS: ROTDEMO_VBE, ROTDEMO_VBE_MODES and
// ROTDEMO_START_MODE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vbe_bios.h"

// Each parser gives the value, or std::nullopt with a one-line reason in error.
// ROTDEMO_VBE: none | 1.0 | 1.1 | 1.2 | 2.0 | 3.0.
std::optional<VbeConfig> ParseVbeVersion(std::string_view value, std::string& error);
// ROTDEMO_VBE_MODES: NUMh:WxHxBPP entries, comma-separated, each with an optional suffix.
std::optional<std::vector<VbeModeEntry>> ParseVbeModes(std::string_view value, std::string& error);
// ROTDEMO_START_MODE: 3 | 13h | a mode number of the list.
std::optional<uint16_t> ParseStartMode(std::string_view value, const VbeConfig& vbe,
                                       std::string& error);
