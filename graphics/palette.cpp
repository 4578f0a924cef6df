// Not built yet: graphics/palette.cpp is being written.
#include "graphics/palette.h"

