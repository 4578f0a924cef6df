/*
 * Finds the character and scan code of a key in two constant tables. In the rows of US keys, a
 * character's place in its string added to the row's first code gives the scan code.
 * KeyStrokeFromCharacter searches both strings for the character as typed, while KeyStrokeForUsKey
 * searches the unshifted one and applies the modifiers itself. KeyStrokeFromName passes single
 * characters to the former and looks longer names up in the other table.
 */
#include "host/core/key_names.h"

#include <array>

#include "platform/text.h"

namespace {

// A run of neighbouring keys on a US keyboard: their characters without and with Shift, and
// the scan code of the first; the scan codes of the others follow on.
struct KeyRow {
  // Both strings must list the keys in the same order and number, since a place found in one is
  // used in the other.
  std::string_view plain;
  std::string_view shifted;
  uint8_t firstScan;
};

constexpr std::array<KeyRow, 5> kUsKeyRows{{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},
}};

struct NamedKey {
  std::string_view name;
  KeyStroke key;
};

constexpr std::array<NamedKey, 23> kNamedKeys{{
    {"space", kSpaceKey},
    {"enter", kEnterKey},
    {"esc", kEscKey},
    {"tab", kTabKey},
    {"backspace", kBackspaceKey},
    {"comma", {',', 0x33}},
    {"up", {0, scan::kUp}},
    {"down", {0, scan::kDown}},
    {"left", {0, scan::kLeft}},
    {"right", {0, scan::kRight}},
    {"f1", {0, scan::kF1}},
    {"f2", {0, scan::kF1 + 1}},
    {"f3", {0, scan::kF1 + 2}},
    {"f4", {0, scan::kF1 + 3}},
    {"f5", {0, scan::kF1 + 4}},
    {"f6", {0, scan::kF1 + 5}},
    {"f7", {0, scan::kF1 + 6}},
    {"f8", {0, scan::kF1 + 7}},
    {"f9", {0, scan::kF1 + 8}},
    {"f10", {0, scan::kF1 + 9}},
    {"f11", {0, scan::kF11}},
    {"f12", {0, scan::kF12}},
    {"escape", kEscKey},
}};

}  // namespace

std::optional<KeyStroke> KeyStrokeFromCharacter(char character) {
  if (character == ' ') return kSpaceKey;
  for (const KeyRow& row : kUsKeyRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(character);
      if (at != std::string_view::npos) {
        // 'e' and 'E' both stand at place 2 of the row from 10h, so both get scan code 12h.
        return KeyStroke{static_cast<uint8_t>(character), static_cast<uint8_t>(row.firstScan + at)};
      }
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyStrokeFromName(std::string_view name) {
  // A single character keeps its case, so "a" and "A" differ here, unlike the longer names.
  if (name.size() == 1) return KeyStrokeFromCharacter(name[0]);
  for (const NamedKey& named : kNamedKeys) {
    if (EqualsIgnoringCase(named.name, name)) return named.key;
  }
  return std::nullopt;
}

std::optional<KeyStroke> KeyStrokeForUsKey(char plain, const KeyModifiers& modifiers) {
  if (plain == ' ') return kSpaceKey;
  for (const KeyRow& row : kUsKeyRows) {
    const std::size_t at = row.plain.find(plain);
    if (at == std::string_view::npos || plain == '\0') continue;
    const auto scanCode = static_cast<uint8_t>(row.firstScan + at);
    const bool letter = plain >= 'a' && plain <= 'z';
    // Tested before Ctrl, so Alt wins when both are held.
    if (modifiers.alt) return KeyStroke{0, scanCode};
    if (modifiers.ctrl) {
      if (!letter) return std::nullopt;
      // 'c' is 63h, and its low five bits give 03h.
      return KeyStroke{static_cast<uint8_t>(plain & 0x1F), scanCode};
    }
    // For letters, Shift and Caps Lock cancel each other out; other keys ignore Caps Lock.
    const bool shifted = letter ? modifiers.shift != modifiers.capsLock : modifiers.shift;
    const char typed = shifted ? row.shifted[at] : plain;
    return KeyStroke{static_cast<uint8_t>(typed), scanCode};
  }
  return std::nullopt;
}
