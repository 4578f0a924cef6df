// Keystrokes of a US keyboard as the PC's keyboard BIOS stores them: characters, names and
// modifiers.
#include "host/core/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of inputs through three lookups and compares each result with the expected character
// and scan code. KeyStrokeFromCharacter starts from a typed character, KeyStrokeFromName from a
// key's name, and KeyStrokeForUsKey from an unshifted character with its modifiers. An input with
// no keystroke gives an empty optional, so refusals are compared in the same way. The tests share
// no state and can run in any order.
struct CharacterCase {
  char character;
  KeyStroke key;
};

TEST(KeyNamesTest, PrintableCharactersTypeTheirUsKey) {
  const CharacterCase cases[] = {
      {'a', {'a', 0x1E}}, {'A', {'A', 0x1E}}, {'z', {'z', 0x2C}},   {'q', {'q', 0x10}},
      {'1', {'1', 0x02}}, {'0', {'0', 0x0B}}, {'!', {'!', 0x02}},   {')', {')', 0x0B}},
      {'-', {'-', 0x0C}}, {'_', {'_', 0x0C}}, {'=', {'=', 0x0D}},   {'+', {'+', 0x0D}},
      {'[', {'[', 0x1A}}, {'}', {'}', 0x1B}}, {';', {';', 0x27}},   {'"', {'"', 0x28}},
      {'`', {'`', 0x29}}, {'~', {'~', 0x29}}, {'\\', {'\\', 0x2B}}, {'|', {'|', 0x2B}},
      {',', {',', 0x33}}, {'>', {'>', 0x34}}, {'/', {'/', 0x35}},   {'?', {'?', 0x35}},
      {' ', {' ', 0x39}}, {'m', {'m', 0x32}}, {'L', {'L', 0x26}},   {'@', {'@', 0x03}},
  };
  for (const CharacterCase& c : cases) {
    EXPECT_EQ(KeyStrokeFromCharacter(c.character), c.key) << c.character;
  }
}

TEST(KeyNamesTest, EveryPrintableCharacterHasAKeyAndNothingElseDoes) {
  for (int byte = 0; byte < 256; ++byte) {
    // From 128 up the cast gives a negative value where char is signed, and the lookup has to
    // refuse those as well.
    const auto key = KeyStrokeFromCharacter(static_cast<char>(byte));
    const bool printable = byte >= 0x20 && byte < 0x7F;
    // Stops at the first mismatch, because key is dereferenced below only on the strength of this
    // check.
    ASSERT_EQ(key.has_value(), printable) << byte;
    if (printable) {
      EXPECT_EQ(key->character, byte);
    }
  }
}

// Keys that type nothing have character 0 and differ by scan code alone. The codes of F11 and F12
// do not continue from F10's 0x44, and "down" and "LEFT" show that case is ignored.
TEST(KeyNamesTest, NamedKeysUseThePcCodes) {
  struct NameCase {
    const char* name;
    KeyStroke key;
  };
  const NameCase cases[] = {
      {"Enter", {0x0D, 0x1C}},     {"Esc", {0x1B, 0x01}},   {"Tab", {0x09, 0x0F}},
      {"Backspace", {0x08, 0x0E}}, {"Space", {0x20, 0x39}}, {"Up", {0, 0x48}},
      {"down", {0, 0x50}},         {"LEFT", {0, 0x4B}},     {"Right", {0, 0x4D}},
      {"F1", {0, 0x3B}},           {"F10", {0, 0x44}},      {"F11", {0, 0x85}},
      {"F12", {0, 0x86}},
  };
  for (const NameCase& c : cases) EXPECT_EQ(KeyStrokeFromName(c.name), c.key) << c.name;
  for (const char* unknown : {"", "F0", "F13", "Enterr", "Ctrl", "\t"}) {
    EXPECT_FALSE(KeyStrokeFromName(unknown).has_value()) << unknown;
  }
}

// Shift and Caps Lock cancel out on a letter, and Caps Lock leaves digits alone. Ctrl turns 'c'
// (0x63) into its low five bits, 0x03, while Alt drops the character and keeps the scan code.
TEST(KeyNamesTest, ModifiersChangeWhatAUsKeyTypes) {
  struct ModifierCase {
    char plain;
    KeyModifiers modifiers;
    std::optional<KeyStroke> key;
  };
  const ModifierCase cases[] = {
      {'a', {}, KeyStroke{'a', 0x1E}},
      {'a', {.shift = true}, KeyStroke{'A', 0x1E}},
      {'a', {.capsLock = true}, KeyStroke{'A', 0x1E}},
      {'a', {.shift = true, .capsLock = true}, KeyStroke{'a', 0x1E}},
      {'1', {.capsLock = true}, KeyStroke{'1', 0x02}},
      {'1', {.shift = true}, KeyStroke{'!', 0x02}},
      {'c', {.ctrl = true}, KeyStroke{0x03, 0x2E}},
      {'x', {.alt = true}, KeyStroke{0, 0x2D}},
      {';', {.ctrl = true}, std::nullopt},
      {'Q', {}, std::nullopt},  // not a key's unshifted character
  };
  for (const ModifierCase& c : cases) {
    EXPECT_EQ(KeyStrokeForUsKey(c.plain, c.modifiers), c.key) << c.plain;
  }
}

}  // namespace
