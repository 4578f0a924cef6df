// Not built yet: platform/dos.cpp is being written.
#include "platform/dos.h"

