// Not built yet: vesa2/hex.cpp is being written.
#include "vesa2/hex.h"

