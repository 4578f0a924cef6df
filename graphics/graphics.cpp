// Not built yet: graphics/graphics.cpp is being written.
#include "graphics/graphics.h"

