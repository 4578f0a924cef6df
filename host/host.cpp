// Not built yet: host/host.cpp is being written.
#include "platform/machine.h"

