#include "graphics/graphics.h"

#include "platform/pc.h"

FarPtr DrawTarget{};

void InitGraphics() {}
void SetTextMode() {}
void SetGraphicsMode() {}
void SetDrawTarget(FarPtr area) { (void)area; }
void ClearBuffer(FarPtr area, uint8_t colour) {
  (void)area;
  (void)colour;
}
void WaitRetrace() {}
void PresentTarget() {}

// ---- Bitmap text ----

void DrawText(int16_t x, int16_t y, Text text, uint8_t colour) {
  (void)x;
  (void)y;
  (void)text;
  (void)colour;
}
