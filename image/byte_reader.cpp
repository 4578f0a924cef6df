// Not built yet: image/byte_reader.cpp is being written.
#include "image/byte_reader.h"

