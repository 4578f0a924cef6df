// Not built yet: platform/dos_heap.cpp is being written.
#include "platform/dos_heap.h"

