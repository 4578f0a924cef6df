#include "platform/cycle_meter.h"

uint64_t g_chargedCycles = 0;
