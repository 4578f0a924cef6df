// Not built yet: platform/video_bios.cpp is being written.
#include "platform/video_bios.h"

