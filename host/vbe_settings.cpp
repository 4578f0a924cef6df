// Not built yet: host/vbe_settings.cpp is being written.
#include "host/vbe_settings.h"

