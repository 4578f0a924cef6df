// Not built yet: platform/pc.cpp is being written.
#include "platform/pc.h"

