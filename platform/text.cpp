// Not built yet: platform/text.cpp is being written.
#include "platform/text.h"

