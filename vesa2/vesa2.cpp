#include "vesa2/vesa2.h"

void InitVesa2() {}
