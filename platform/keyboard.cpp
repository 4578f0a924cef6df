// Not built yet: platform/keyboard.cpp is being written.
#include "platform/keyboard.h"

