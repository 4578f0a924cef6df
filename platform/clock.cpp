// Not built yet: platform/clock.cpp is being written.
#include "platform/clock.h"

