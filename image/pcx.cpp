// Not built yet: image/pcx.cpp is being written.
#include "image/pcx.h"

