// Not built yet: demo/rotation.cpp is being written.
#include "demo/demo.h"

