// Not built yet: console/console.cpp is being written.
#include "console/console.h"

