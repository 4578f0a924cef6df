// Not built yet: console/reports.cpp is being written.
#include "console/reports.h"

