// Not built yet: platform/dos_files.cpp is being written.
#include "platform/dos_files.h"

