// Not built yet: platform/machine.cpp is being written.
#include "platform/machine.h"

