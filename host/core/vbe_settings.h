// The machine settings of the emulated VESA BIOS: ROTDEMO_VBE, ROTDEMO_VBE_MODES and
// ROTDEMO_START_MODE (docs/vesa.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/vbe_bios.h"

// Each parser gives the value, or std::nullopt with a one-line reason in error.
// ROTDEMO_VBE: none | 1.0 | 1.1 | 1.2 | 2.0 | 3.0, with the default mode list.
std::optional<VbeConfig> ParseVbeVersion(std::string_view value, std::string& error);
// ROTDEMO_VBE_MODES: comma-separated NUMh:WxHxBPP entries in list order, each optionally
// followed by :unsupported (ModeAttributes bit 0 clear) and by one of :fails (4F01h answers
// 014Fh) and :unanswered (4F01h leaves AX as it was); "none" for an empty list. Numbers up to
// 3FFFh, each listed once.
std::optional<std::vector<VbeModeEntry>> ParseVbeModes(std::string_view value, std::string& error);
// ROTDEMO_START_MODE: 3 | 13h | a mode number of the list (bits 14 and 15 may be set, as
// 4F03h reports them). The reasons cite the VESA settings by their variables (ROTDEMO_VBE).
std::optional<uint16_t> ParseStartMode(std::string_view value, const VbeConfig& vbe,
                                       std::string& error);
