// SDL key presses as the PC's keyboard BIOS stores them, by key position on a US keyboard.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/core/key_names.h"

// Nothing for a key that types nothing on a PC (a modifier alone, for one).
std::optional<KeyStroke> KeyStrokeFromSdl(const SDL_Keysym& keysym);
