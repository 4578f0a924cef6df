// Not built yet: platform/memory.cpp is being written.
#include "platform/memory.h"

