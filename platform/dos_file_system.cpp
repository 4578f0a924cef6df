// Not built yet: platform/dos_file_system.cpp is being written.
#include "platform/dos_file_system.h"

