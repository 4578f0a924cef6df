#include "host/core/key_positions.h"

#include <array>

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
constexpr uint16_t kMinus = 0x2D;  // the punctuation keys follow
constexpr uint16_t kKeypadEnter = 0x58;
}  // namespace usage

struct PositionKey {
  uint16_t usage;
  KeyStroke key;
};

// Keys that type the same whatever the modifiers.
constexpr std::array<PositionKey, 27> kFixedKeys{{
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
  for (const PositionKey& fixed : kFixedKeys) {
    if (fixed.usage == usage) return fixed.key;
  }
  const char plain = UsCharacter(usage);
  if (plain == '\0') return std::nullopt;
  return KeyStrokeForUsKey(plain, modifiers);
}
