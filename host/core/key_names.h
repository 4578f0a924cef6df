// Keystrokes as the PC's keyboard BIOS stores them (character code, scan code set 1), for the
// keys a US keyboard types, and the key names that a key script uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct KeyStroke {
  uint8_t character = 0;
  uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The keystroke of a printable ASCII character (20h to 7Eh) on a US keyboard, Shift included
// where the character needs it; nothing for any other byte.
std::optional<KeyStroke> KeyStrokeFromCharacter(char character);

// A key script's key: one printable ASCII character (taken as it stands), or a name, matched
// without regard to case: Space, Enter, Esc (Escape), Tab, Backspace, Comma, Up, Down, Left, Right,
// F1 to F12.
std::optional<KeyStroke> KeyStrokeFromName(std::string_view name);

// The scan codes of the keys that have no character of their own.
namespace scan {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kTab = 0x0F;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kSpace = 0x39;
constexpr uint8_t kF1 = 0x3B;  // F1 to F10 follow each other
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPageUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPageDown = 0x51;
constexpr uint8_t kInsert = 0x52;
constexpr uint8_t kDelete = 0x53;
}  // namespace scan

// The keystrokes of the keys that carry a control character on a PC.
constexpr KeyStroke kEnterKey{0x0D, scan::kEnter};
constexpr KeyStroke kEscKey{0x1B, scan::kEsc};
constexpr KeyStroke kBackspaceKey{0x08, scan::kBackspace};
constexpr KeyStroke kTabKey{0x09, scan::kTab};
constexpr KeyStroke kSpaceKey{0x20, scan::kSpace};

// The modifier state of a key press.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
};

// The keystroke that a PC's keyboard BIOS stores for a key of the US layout's typing area,
// named by the character it types unshifted ('a', '1', '[', ' '...): the Shift (or Caps Lock,
// for letters) character, Ctrl+letter as its control code, Alt+key as character 0 with the
// key's scan code. Nothing for a character that is no such key.
std::optional<KeyStroke> KeyStrokeForUsKey(char plain, const KeyModifiers& modifiers);
