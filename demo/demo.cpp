#include "demo/demo.h"

void RotdemoProgram() {}
