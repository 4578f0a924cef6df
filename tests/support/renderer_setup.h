// The units a renderer draws with, started on the current machine as the program starts them
// before its first frame: the font, the graphics unit, both buffers and the tables.
#pragma once

#include "demo/demo.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "platform/dos.h"

inline void StartRendererUnits() {
  InitFont();
  InitGraphics();
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SetDrawTarget(ScreenBuffer);
  SourceImage = GetMem(kSourceImageBytes);
  BuildTrigTables();
}
