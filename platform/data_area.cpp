// Not built yet: platform/data_area.cpp is being written.
#include "platform/data_area.h"

