// Not built yet: demo/demo.cpp is being written.
#include "demo/demo.h"

