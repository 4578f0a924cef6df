// Key presses named by their position on the keyboard, as USB HID keyboard usages (page 07h:
// 04h is A, 1Eh is 1, 28h is Enter...), which both SDL's scancodes and the browser's key codes
// stand for, turned into the keystrokes a PC's keyboard BIOS stores for a US keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/key_names.h"

// Nothing for a key that types nothing on a PC (a modifier alone, for one).
std::optional<KeyStroke> KeyStrokeFromUsbUsage(uint16_t usage, const KeyModifiers& modifiers);

// The usage of a position as a browser's KeyboardEvent.code names it ("KeyA", "Digit1",
// "Enter", "Numpad5", "IntlBackslash"...); nothing for a name of a key that a PC has not.
std::optional<uint16_t> UsbUsageOfKeyCode(std::string_view code);

// Every name UsbUsageOfKeyCode knows, in the order of its tables: what a front end that must
// decide at once whether to keep a key from its system can ask about in advance.
std::vector<std::string> KeyCodeNames();
