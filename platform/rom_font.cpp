// Not built yet: platform/rom_font.cpp is being written.
#include "platform/rom_font.h"

