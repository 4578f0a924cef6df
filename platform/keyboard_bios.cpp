// Not built yet: platform/keyboard_bios.cpp is being written.
#include "platform/keyboard_bios.h"

