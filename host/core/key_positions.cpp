#include "host/core/key_positions.h"

#include <array>
#include <string_view>

namespace {

namespace usage {
constexpr uint16_t kA = 0x04;  // to Z at 1Dh
constexpr uint16_t kZ = 0x1D;
constexpr uint16_t k1 = 0x1E;  // to 9 at 26h
constexpr uint16_t k9 = 0x26;
constexpr uint16_t k0 = 0x27;
constexpr uint16_t kEnter = 0x28;
constexpr uint16_t kEscape = 0x29;
constexpr uint16_t kBackspace = 0x2A;
constexpr uint16_t kTab = 0x2B;
constexpr uint16_t kF1 = 0x3A;  // to F12 at 45h
constexpr uint16_t kInsert = 0x49;
constexpr uint16_t kHome = 0x4A;
constexpr uint16_t kPageUp = 0x4B;
constexpr uint16_t kDelete = 0x4C;
constexpr uint16_t kEnd = 0x4D;
constexpr uint16_t kPageDown = 0x4E;
constexpr uint16_t kRight = 0x4F;
constexpr uint16_t kLeft = 0x50;
constexpr uint16_t kDown = 0x51;
constexpr uint16_t kUp = 0x52;
constexpr uint16_t kSpace = 0x2C;
constexpr uint16_t kMinus = 0x2D;         // the punctuation keys follow
constexpr uint16_t kKeypadDivide = 0x54;  // then *, -, +, Enter
constexpr uint16_t kKeypadEnter = 0x58;
constexpr uint16_t kKeypad1 = 0x59;  // to 9 at 61h, then 0 and the decimal point
constexpr uint16_t kKeypad0 = 0x62;
constexpr uint16_t kKeypadPoint = 0x63;
constexpr uint16_t kNonUsBackslash = 0x64;  // the key beside the left Shift on a 102-key board
}  // namespace usage

struct PositionKey {
  uint16_t usage;
  KeyStroke key;
};

// Keys that type the same whatever the modifiers. The keypad types as with Num Lock on, and
// its Enter and / as the typing area's, as the keyboard BIOS's calls 00h and 01h give them.
constexpr std::array<PositionKey, 42> kFixedKeys{{
    {usage::kEscape, kEscKey},
    {usage::kEnter, kEnterKey},
    {usage::kKeypadEnter, kEnterKey},
    {usage::kBackspace, kBackspaceKey},
    {usage::kTab, kTabKey},
    {usage::kUp, {0, scan::kUp}},
    {usage::kDown, {0, scan::kDown}},
    {usage::kLeft, {0, scan::kLeft}},
    {usage::kRight, {0, scan::kRight}},
    {usage::kHome, {0, scan::kHome}},
    {usage::kEnd, {0, scan::kEnd}},
    {usage::kPageUp, {0, scan::kPageUp}},
    {usage::kPageDown, {0, scan::kPageDown}},
    {usage::kInsert, {0, scan::kInsert}},
    {usage::kDelete, {0, scan::kDelete}},
    {usage::kF1, {0, scan::kF1}},
    {usage::kF1 + 1, {0, scan::kF1 + 1}},
    {usage::kF1 + 2, {0, scan::kF1 + 2}},
    {usage::kF1 + 3, {0, scan::kF1 + 3}},
    {usage::kF1 + 4, {0, scan::kF1 + 4}},
    {usage::kF1 + 5, {0, scan::kF1 + 5}},
    {usage::kF1 + 6, {0, scan::kF1 + 6}},
    {usage::kF1 + 7, {0, scan::kF1 + 7}},
    {usage::kF1 + 8, {0, scan::kF1 + 8}},
    {usage::kF1 + 9, {0, scan::kF1 + 9}},
    {usage::kF1 + 10, {0, scan::kF11}},
    {usage::kF1 + 11, {0, scan::kF12}},
    {usage::kKeypadDivide, {'/', 0x35}},
    {usage::kKeypadDivide + 1, {'*', 0x37}},
    {usage::kKeypadDivide + 2, {'-', 0x4A}},
    {usage::kKeypadDivide + 3, {'+', 0x4E}},
    {usage::kKeypad1, {'1', 0x4F}},
    {usage::kKeypad1 + 1, {'2', 0x50}},
    {usage::kKeypad1 + 2, {'3', 0x51}},
    {usage::kKeypad1 + 3, {'4', 0x4B}},
    {usage::kKeypad1 + 4, {'5', 0x4C}},
    {usage::kKeypad1 + 5, {'6', 0x4D}},
    {usage::kKeypad1 + 6, {'7', 0x47}},
    {usage::kKeypad1 + 7, {'8', 0x48}},
    {usage::kKeypad1 + 8, {'9', 0x49}},
    {usage::kKeypad0, {'0', 0x52}},
    {usage::kKeypadPoint, {'.', 0x53}},
}};

// The extra key of a 102-key board, scan code 56h, typing the US backslash and bar.
constexpr uint8_t kNonUsBackslashScan = 0x56;

KeyStroke NonUsBackslashKey(const KeyModifiers& modifiers) {
  if (modifiers.alt) return {0, kNonUsBackslashScan};
  if (modifiers.ctrl) return {0x1C, kNonUsBackslashScan};
  return {static_cast<uint8_t>(modifiers.shift ? '|' : '\\'), kNonUsBackslashScan};
}

struct NamedPosition {
  std::string_view code;
  uint16_t usage;
};

// The browser's names of the positions outside the numbered runs (KeyA..., Digit0..., F1...,
// Numpad0...).
constexpr std::array<NamedPosition, 36> kNamedPositions{{
    {"Enter", usage::kEnter},
    {"Escape", usage::kEscape},
    {"Backspace", usage::kBackspace},
    {"Tab", usage::kTab},
    {"Space", usage::kSpace},
    {"Minus", usage::kMinus},
    {"Equal", usage::kMinus + 1},
    {"BracketLeft", usage::kMinus + 2},
    {"BracketRight", usage::kMinus + 3},
    {"Backslash", usage::kMinus + 4},
    {"Semicolon", usage::kMinus + 6},
    {"Quote", usage::kMinus + 7},
    {"Backquote", usage::kMinus + 8},
    {"Comma", usage::kMinus + 9},
    {"Period", usage::kMinus + 10},
    {"Slash", usage::kMinus + 11},
    {"Insert", usage::kInsert},
    {"Home", usage::kHome},
    {"PageUp", usage::kPageUp},
    {"Delete", usage::kDelete},
    {"End", usage::kEnd},
    {"PageDown", usage::kPageDown},
    {"ArrowRight", usage::kRight},
    {"ArrowLeft", usage::kLeft},
    {"ArrowDown", usage::kDown},
    {"ArrowUp", usage::kUp},
    {"NumpadDivide", usage::kKeypadDivide},
    {"NumpadMultiply", usage::kKeypadDivide + 1},
    {"NumpadSubtract", usage::kKeypadDivide + 2},
    {"NumpadAdd", usage::kKeypadDivide + 3},
    {"NumpadEnter", usage::kKeypadEnter},
    {"NumpadDecimal", usage::kKeypadPoint},
    {"IntlBackslash", usage::kNonUsBackslash},
    {"F10", usage::kF1 + 9},
    {"F11", usage::kF1 + 10},
    {"F12", usage::kF1 + 11},
}};

struct NumberedRun {
  std::string_view prefix;
  char first;  // the first name's last character ('A', '1')
  char last;
  uint16_t firstUsage;
};

// Named by a prefix and one character: KeyA to KeyZ, Digit1 to Digit9, F1 to F9, Numpad1 to
// Numpad9; the zeros stand after the nines.
constexpr std::array<NumberedRun, 6> kNumberedRuns{{
    {"Key", 'A', 'Z', usage::kA},
    {"Digit", '1', '9', usage::k1},
    {"Digit", '0', '0', usage::k0},
    {"F", '1', '9', usage::kF1},
    {"Numpad", '1', '9', usage::kKeypad1},
    {"Numpad", '0', '0', usage::kKeypad0},
}};

// The punctuation keys from Minus on, in usage order; 32h is a key of non-US keyboards only.
constexpr char kPunctuation[] = "-=[]\\\0;'`,./";
constexpr std::size_t kPunctuationKeys = sizeof kPunctuation - 1;

// The unshifted character of a typing-area key, by position.
char UsCharacter(uint16_t position) {
  if (position >= usage::kA && position <= usage::kZ) {
    return static_cast<char>('a' + (position - usage::kA));
  }
  if (position >= usage::k1 && position <= usage::k9) {
    return static_cast<char>('1' + (position - usage::k1));
  }
  if (position == usage::k0) return '0';
  if (position == usage::kSpace) return ' ';
  if (position < usage::kMinus || position >= usage::kMinus + kPunctuationKeys) return '\0';
  return kPunctuation[position - usage::kMinus];
}

}  // namespace

std::optional<KeyStroke> KeyStrokeFromUsbUsage(uint16_t usage, const KeyModifiers& modifiers) {
  if (usage == usage::kNonUsBackslash) return NonUsBackslashKey(modifiers);
  for (const PositionKey& fixed : kFixedKeys) {
    if (fixed.usage == usage) return fixed.key;
  }
  const char plain = UsCharacter(usage);
  if (plain == '\0') return std::nullopt;
  return KeyStrokeForUsKey(plain, modifiers);
}

std::optional<uint16_t> UsbUsageOfKeyCode(std::string_view code) {
  for (const NamedPosition& named : kNamedPositions) {
    if (named.code == code) return named.usage;
  }
  for (const NumberedRun& run : kNumberedRuns) {
    if (code.size() != run.prefix.size() + 1 || !code.starts_with(run.prefix)) continue;
    const char last = code.back();
    if (last >= run.first && last <= run.last) {
      return static_cast<uint16_t>(run.firstUsage + (last - run.first));
    }
  }
  return std::nullopt;
}

std::vector<std::string> KeyCodeNames() {
  std::vector<std::string> names;
  for (const NamedPosition& named : kNamedPositions) names.emplace_back(named.code);
  for (const NumberedRun& run : kNumberedRuns) {
    for (char last = run.first; last <= run.last; ++last)
      names.push_back(std::string(run.prefix) + last);
  }
  return names;
}
