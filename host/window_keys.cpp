/*
 * Turns an SDL key press into a PC keystroke by scancode, so the host's keyboard layout plays no
 * part. A table is searched first for keys whose result ignores the modifiers. Any other key is
 * reduced to its unshifted US character, which goes with the modifiers to KeyStrokeForUsKey; a key
 * with no such character gives nothing.
 */
#include "host/window_keys.h"

#include <array>

namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  KeyStroke key;
};

// Keys that type the same whatever the modifiers.
constexpr std::array<ScancodeKey, 27> kFixedKeys{{
    {SDL_SCANCODE_ESCAPE, kEscKey},
    {SDL_SCANCODE_RETURN, kEnterKey},
    {SDL_SCANCODE_KP_ENTER, kEnterKey},
    {SDL_SCANCODE_BACKSPACE, kBackspaceKey},
    {SDL_SCANCODE_TAB, kTabKey},
    {SDL_SCANCODE_UP, {0, scan::kUp}},
    {SDL_SCANCODE_DOWN, {0, scan::kDown}},
    {SDL_SCANCODE_LEFT, {0, scan::kLeft}},
    {SDL_SCANCODE_RIGHT, {0, scan::kRight}},
    {SDL_SCANCODE_HOME, {0, scan::kHome}},
    {SDL_SCANCODE_END, {0, scan::kEnd}},
    {SDL_SCANCODE_PAGEUP, {0, scan::kPageUp}},
    {SDL_SCANCODE_PAGEDOWN, {0, scan::kPageDown}},
    {SDL_SCANCODE_INSERT, {0, scan::kInsert}},
    {SDL_SCANCODE_DELETE, {0, scan::kDelete}},
    {SDL_SCANCODE_F1, {0, scan::kF1}},
    {SDL_SCANCODE_F2, {0, scan::kF1 + 1}},
    {SDL_SCANCODE_F3, {0, scan::kF1 + 2}},
    {SDL_SCANCODE_F4, {0, scan::kF1 + 3}},
    {SDL_SCANCODE_F5, {0, scan::kF1 + 4}},
    {SDL_SCANCODE_F6, {0, scan::kF1 + 5}},
    {SDL_SCANCODE_F7, {0, scan::kF1 + 6}},
    {SDL_SCANCODE_F8, {0, scan::kF1 + 7}},
    {SDL_SCANCODE_F9, {0, scan::kF1 + 8}},
    {SDL_SCANCODE_F10, {0, scan::kF1 + 9}},
    {SDL_SCANCODE_F11, {0, scan::kF11}},
    {SDL_SCANCODE_F12, {0, scan::kF12}},
}};

// The unshifted character of a typing-area key, by position.
char UsCharacter(SDL_Scancode scancode) {
  // SDL numbers the letters in sequence, so the distance from A is enough: SDL_SCANCODE_D is 3
  // past A and gives 'd'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  // SDL puts 0 after 9, not before 1, so this range stops at 9 and 0 has its own case below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_EQUALS:
      return '=';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_GRAVE:
      return '`';
    case SDL_SCANCODE_COMMA:
      return ',';
    case SDL_SCANCODE_PERIOD:
      return '.';
    case SDL_SCANCODE_SLASH:
      return '/';
    case SDL_SCANCODE_SPACE:
      return ' ';
    default:
      return '\0';
  }
}

}  // namespace

std::optional<KeyStroke> KeyStrokeFromSdl(const SDL_Keysym& keysym) {
  // A match returns before the modifiers are read, so Shift+F1 gives the same stroke as F1.
  for (const ScancodeKey& fixed : kFixedKeys) {
    if (fixed.scancode == keysym.scancode) return fixed.key;
  }
  const char plain = UsCharacter(keysym.scancode);
  // The zero character marks a key outside both the table and the typing area, such as Shift alone
  // or a keypad digit.
  if (plain == '\0') return std::nullopt;
  KeyModifiers modifiers;
  // KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each hold a left and a right bit, so either key sets the
  // flag.
  modifiers.shift = (keysym.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  modifiers.alt = (keysym.mod & KMOD_ALT) != 0;
  modifiers.capsLock = (keysym.mod & KMOD_CAPS) != 0;
  return KeyStrokeForUsKey(plain, modifiers);
}
