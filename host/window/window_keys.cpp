/*
 * Turns an SDL key press into a PC keystroke by physical position: the scancode is passed on with
 * four modifier flags, and the layout's own character (keysym.sym) is never read.
 */
#include "host/window/window_keys.h"

#include "host/core/key_positions.h"

// SDL's scancodes are the USB HID keyboard usages.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_F1 == 0x3A &&
              SDL_SCANCODE_UP == 0x52 && SDL_SCANCODE_KP_ENTER == 0x58);

std::optional<KeyStroke> KeyStrokeFromSdl(const SDL_Keysym& keysym) {
  KeyModifiers modifiers;
  modifiers.shift = (keysym.mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  modifiers.alt = (keysym.mod & KMOD_ALT) != 0;
  modifiers.capsLock = (keysym.mod & KMOD_CAPS) != 0;
  // No lookup table is needed, because the numbering asserted above lets the scancode serve as the
  // usage.
  return KeyStrokeFromUsbUsage(static_cast<uint16_t>(keysym.scancode), modifiers);
}
