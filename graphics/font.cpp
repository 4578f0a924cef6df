#include "graphics/font.h"

FarPtr RomFont{};

void InitFont() {}
