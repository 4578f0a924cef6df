// Not built yet: image/file_open.cpp is being written.
#include "image/file_open.h"

