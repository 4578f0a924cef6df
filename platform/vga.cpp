// Not built yet: platform/vga.cpp is being written.
#include "platform/vga.h"

