// Not built yet: graphics/font.cpp is being written.
#include "graphics/font.h"

