/*
 * Parses the text of three VESA settings: the BIOS version, the mode list and the start mode. Each
 * parser returns its value, or nothing with a one-line reason in error. The start mode is checked
 * against a VbeConfig, so the version and the list must be settled before ParseStartMode is
 * called. Text is consumed from the left by TakeUntil, which cuts the list at commas, an entry at
 * colons and its geometry at "x".
 */
#include "host/core/vbe_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>
#include <utility>

#include "host/core/shown_value.h"
#include "platform/pc_map.h"
#include "platform/text.h"

namespace {

constexpr std::array<std::pair<std::string_view, uint16_t>, 5> kVersions{{
    {"1.0", 0x0100},
    {"1.1", 0x0101},
    {"1.2", 0x0102},
    {"2.0", 0x0200},
    {"3.0", 0x0300},
}};

constexpr std::array<uint8_t, 7> kBitsPerPixel{1, 4, 8, 15, 16, 24, 32};

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Splits at the first separator: the part before it, and text is left holding the rest (empty,
// with found false, when there is no separator).
std::string_view TakeUntil(std::string_view& text, char separator, bool& found) {
  // A separator at the very end still counts as found and leaves an empty rest, so a caller that
  // loops on found gets one more, empty part: a trailing comma or colon is refused, not ignored.
  const std::size_t at = text.find(separator);
  found = at != std::string_view::npos;
  const std::string_view part = text.substr(0, at);
  text = found ? text.substr(at + 1) : std::string_view{};
  return part;
}

// Hexadecimal digits ending in "h" (or "H"), at most FFFFh.
std::optional<uint16_t> ParseHexNumber(std::string_view text) {
  if (text.size() < 2 || std::tolower(static_cast<unsigned char>(text.back())) != 'h') {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(0, text.size() - 1);
  uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
  // from_chars stops at the first character that is no digit, so stop must reach the end: "10g1h"
  // is refused. The 32-bit value lets 10000h be seen as too large before it is narrowed.
  if (error != std::errc{} || stop != end || value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// A decimal number from 1 to 65535 that fills the whole text: a sign, a space or a trailing letter
// refuses it.
std::optional<uint16_t> ParseDimension(std::string_view text) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value == 0 || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<uint8_t> ParseBitsPerPixel(std::string_view text) {
  const auto value = ParseDimension(text);
  if (!value) return std::nullopt;
  for (uint8_t bits : kBitsPerPixel) {
    if (*value == bits) return bits;
  }
  return std::nullopt;
}

// The bytes of one scan line, as the BIOS reports it, must fit its 16-bit field.
bool ScanLineFits(const VbeModeEntry& mode) { return ScanLineBytes(mode) <= 0xFFFF; }

constexpr std::string_view kEntryForm =
    "expected NUMh:WIDTHxHEIGHTxBPP, optionally followed by :unsupported, :fails or "
    ":unanswered, such as 101h:640x480x8";

// One entry: NUMh:WxHxBPP, then :unsupported and one of :fails and :unanswered, if any.
std::optional<VbeModeEntry> ParseModeEntry(std::string_view text, std::string& error) {
  const std::string shown = QuotedValue(text) + ": ";
  bool found = false;
  std::string_view rest = text;
  const auto number = ParseHexNumber(TakeUntil(rest, ':', found));
  if (!number || !found) {
    error = shown + std::string(kEntryForm);
    return std::nullopt;
  }
  if (*number > kModeNumberMask) {
    error = shown + "a mode number is at most 3FFFh (bits 14 and 15 are flags)";
    return std::nullopt;
  }
  std::string_view geometry = TakeUntil(rest, ':', found);
  // Kept apart from the suffix text, which is empty both for "101h:640x480x8" and for the same
  // entry with a final colon. Only the second enters the loop below, where its empty suffix is
  // refused.
  const bool hasFlags = found;
  bool widthFound = false;
  bool heightFound = false;
  const auto width = ParseDimension(TakeUntil(geometry, 'x', widthFound));
  const auto height = ParseDimension(TakeUntil(geometry, 'x', heightFound));
  // The two calls above have consumed "640x" and "480x" of "640x480x8", leaving "8". A fourth part
  // would stay in this text and fail as bits per pixel.
  const auto bits = ParseBitsPerPixel(geometry);
  if (!widthFound || !heightFound || !width || !height) {
    error = shown + std::string(kEntryForm) + " (width and height from 1 to 65535)";
    return std::nullopt;
  }
  if (!bits) {
    error = shown + "bits per pixel must be 1, 4, 8, 15, 16, 24 or 32";
    return std::nullopt;
  }
  VbeModeEntry mode{.number = *number, .width = *width, .height = *height, .bitsPerPixel = *bits};
  if (!ScanLineFits(mode)) {
    error = shown + "a scan line of this mode needs more than 65535 bytes";
    return std::nullopt;
  }
  // hasFlags never changes: the loop ends at the last suffix or at a refusal. Suffixes may come in
  // either order, each once, and :fails and :unanswered exclude each other.
  while (hasFlags) {
    bool more = false;
    const std::string_view flag = TakeUntil(rest, ':', more);
    if (EqualsIgnoringCase(flag, "unsupported") && mode.supported) {
      mode.supported = false;
    } else if (EqualsIgnoringCase(flag, "fails") && !mode.infoFails && !mode.infoUnanswered) {
      mode.infoFails = true;
    } else if (EqualsIgnoringCase(flag, "unanswered") && !mode.infoFails && !mode.infoUnanswered) {
      mode.infoUnanswered = true;
    } else {
      error = shown + "unknown or repeated suffix " + QuotedValue(flag) +
              " (expected :unsupported, and :fails or :unanswered)";
      return std::nullopt;
    }
    if (!more) break;
  }
  return mode;
}

std::string HexText(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  // Drops leading zeros but keeps one digit: 0101 becomes 101, and for 0000 the search finds
  // nothing, so min limits the erasure to three characters.
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  return text + "h";
}

// Both numbers are compared without bits 14 and 15, so a start mode of 4101h matches the listed
// 101h.
bool Listed(const VbeConfig& vbe, uint16_t mode) {
  return std::any_of(vbe.modes.begin(), vbe.modes.end(), [mode](const VbeModeEntry& entry) {
    return (entry.number & kModeNumberMask) == (mode & kModeNumberMask);
  });
}

}  // namespace

std::optional<VbeConfig> ParseVbeVersion(std::string_view value, std::string& error) {
  // Even without the extension the config carries a version and the default modes; present is what
  // ParseStartMode tests before it looks at the list.
  if (EqualsIgnoringCase(value, "none")) return VbeConfig{false, 0x0200, DefaultVbeModes()};
  for (const auto& [name, version] : kVersions) {
    if (value == name) return VbeConfig{true, version, DefaultVbeModes()};
  }
  error = "expected none, 1.0, 1.1, 1.2, 2.0 or 3.0";
  return std::nullopt;
}

std::optional<std::vector<VbeModeEntry>> ParseVbeModes(std::string_view value, std::string& error) {
  std::vector<VbeModeEntry> modes;
  // An empty list is a valid result here, distinct from the nullopt of a refusal.
  if (EqualsIgnoringCase(TrimSpaces(value), "none")) return modes;
  std::set<uint16_t> numbers;
  std::string_view rest = value;
  bool more = true;
  while (more) {
    const std::string_view text = TrimSpaces(TakeUntil(rest, ',', more));
    auto mode = ParseModeEntry(text, error);
    if (!mode) return std::nullopt;
    if (!numbers.insert(mode->number).second) {
      error = "mode " + HexText(mode->number) + " is listed twice";
      return std::nullopt;
    }
    // Tested before the entry is added, so a list of exactly the capacity passes and the next
    // entry is refused.
    if (modes.size() == kVbeLongModeListCapacity) {
      error = "at most " + std::to_string(kVbeLongModeListCapacity) + " modes";
      return std::nullopt;
    }
    modes.push_back(*mode);
  }
  return modes;
}

std::optional<uint16_t> ParseStartMode(std::string_view value, const VbeConfig& vbe,
                                       std::string& error) {
  const std::optional<uint16_t> mode =
      value == "3" ? std::optional<uint16_t>{kTextMode} : ParseHexNumber(value);
  if (!mode) {
    error = "expected 3, 13h or a mode number of the VESA list, such as 101h";
    return std::nullopt;
  }
  // These two modes are accepted before the VESA checks, so they need neither the extension nor a
  // place in the list.
  if (*mode == kTextMode || *mode == kGraphicsMode) return mode;
  if (!vbe.present) {
    error = "without a VESA BIOS extension (ROTDEMO_VBE=none) the start mode is 3 or 13h";
    return std::nullopt;
  }
  if (!Listed(vbe, *mode)) {
    error = "mode " + HexText(*mode) + " is not in the VESA mode list (ROTDEMO_VBE_MODES)";
    return std::nullopt;
  }
  // The number is returned as given, with bits 14 and 15 still set if the value had them.
  return mode;
}
