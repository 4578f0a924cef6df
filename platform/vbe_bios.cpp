// Not built yet: platform/vbe_bios.cpp is being written.
#include "platform/vbe_bios.h"

