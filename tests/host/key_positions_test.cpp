// Key positions (USB HID keyboard usages, what SDL's scancodes and the browser's key codes name)
// as the keystrokes a PC's keyboard BIOS stores for a US keyboard.
#include "host/core/key_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct PositionCase {
  uint16_t usage;
  KeyModifiers modifiers;
  std::optional<KeyStroke> key;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};
constexpr KeyModifiers kCaps{false, false, false, true};

TEST(KeyPositionsTest, UsbUsagesTypeTheKeysAtTheirPlaceOnAUsKeyboard) {
  const PositionCase cases[] = {
      {0x04, kNone, KeyStroke{'a', 0x1E}},
      {0x04, kShift, KeyStroke{'A', 0x1E}},
      {0x1D, kCaps, KeyStroke{'Z', 0x2C}},
      {0x06, kCtrl, KeyStroke{0x03, 0x2E}},
      {0x1E, kShift, KeyStroke{'!', 0x02}},
      {0x27, kNone, KeyStroke{'0', 0x0B}},
      {0x2C, kNone, KeyStroke{' ', 0x39}},
      {0x2D, kShift, KeyStroke{'_', 0x0C}},
      {0x31, kNone, KeyStroke{'\\', 0x2B}},
      {0x33, kNone, KeyStroke{';', 0x27}},
      {0x35, kShift, KeyStroke{'~', 0x29}},
      {0x38, kNone, KeyStroke{'/', 0x35}},
      {0x28, kShift, KeyStroke{0x0D, 0x1C}},
      {0x58, kNone, KeyStroke{0x0D, 0x1C}},
      {0x29, kNone, KeyStroke{0x1B, 0x01}},
      {0x3A, kNone, KeyStroke{0, 0x3B}},
      {0x45, kNone, KeyStroke{0, 0x86}},
      {0x52, kNone, KeyStroke{0, 0x48}},
      {0x4C, kNone, KeyStroke{0, 0x53}},
      {0x32, kNone, std::nullopt},
      {0x39, kNone, std::nullopt},
      {0x53, kNone, std::nullopt},
      {0xE1, kNone, std::nullopt},
      {0x00, kNone, std::nullopt},
      // The keypad as with Num Lock on, whatever the modifiers; its / and Enter as the typing
      // area's.
      {0x5D, kNone, KeyStroke{'5', 0x4C}},
      {0x5D, kShift, KeyStroke{'5', 0x4C}},
      {0x57, kNone, KeyStroke{'+', 0x4E}},
      {0x56, kNone, KeyStroke{'-', 0x4A}},
      {0x55, kNone, KeyStroke{'*', 0x37}},
      {0x54, kNone, KeyStroke{'/', 0x35}},
      {0x62, kNone, KeyStroke{'0', 0x52}},
      {0x63, kNone, KeyStroke{'.', 0x53}},
      {0x59, kNone, KeyStroke{'1', 0x4F}},
      {0x61, kNone, KeyStroke{'9', 0x49}},
      // The extra key of a European 102-key board, scan code 56h.
      {0x64, kNone, KeyStroke{'\\', 0x56}},
      {0x64, kShift, KeyStroke{'|', 0x56}},
  };
  for (const PositionCase& c : cases) {
    EXPECT_EQ(KeyStrokeFromUsbUsage(c.usage, c.modifiers), c.key) << "usage " << c.usage;
  }
}

TEST(KeyPositionsTest, TheBrowsersKeyCodesNameTheirUsages) {
  const std::pair<std::string_view, std::optional<uint16_t>> cases[] = {
      {"KeyA", 0x04},
      {"KeyZ", 0x1D},
      {"Digit1", 0x1E},
      {"Digit0", 0x27},
      {"Enter", 0x28},
      {"Space", 0x2C},
      {"Slash", 0x38},
      {"F1", 0x3A},
      {"F10", 0x43},
      {"F12", 0x45},
      {"ArrowUp", 0x52},
      {"NumpadDivide", 0x54},
      {"NumpadAdd", 0x57},
      {"NumpadEnter", 0x58},
      {"Numpad1", 0x59},
      {"Numpad5", 0x5D},
      {"Numpad0", 0x62},
      {"NumpadDecimal", 0x63},
      {"IntlBackslash", 0x64},
      {"ShiftLeft", std::nullopt},
      {"NumLock", std::nullopt},
      {"Key", std::nullopt},
      {"KeyAB", std::nullopt},
      {"Keya", std::nullopt},
      {"F13", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [code, usage] : cases) EXPECT_EQ(UsbUsageOfKeyCode(code), usage) << code;
}

// The names listed are the names known, each once: letters, digits, F1-F12, the keypad's ten
// digits and its six other keys, and the rest of the typing and editing keys.
TEST(KeyPositionsTest, TheKeyCodeNamesAreEveryNameKnown) {
  const std::vector<std::string> names = KeyCodeNames();
  EXPECT_EQ(names.size(), 91u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  std::set<uint16_t> usages;
  for (const std::string& name : names) {
    const std::optional<uint16_t> usage = UsbUsageOfKeyCode(name);
    ASSERT_TRUE(usage) << name;
    usages.insert(*usage);
  }
  EXPECT_EQ(usages.size(), names.size());
  for (const char* name : {"KeyZ", "Digit0", "F9", "F12", "Numpad0", "IntlBackslash"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
