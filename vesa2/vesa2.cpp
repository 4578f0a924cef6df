// Not built yet: vesa2/vesa2.cpp is being written.
#include "vesa2/vesa2.h"

