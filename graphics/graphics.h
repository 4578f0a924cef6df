// The mode 13h graphics unit: the draw target, clearing, presentation in step with the
// vertical retrace, and bitmap text drawn with the BIOS 8 x 8 font.
#pragma once

#include <cstdint>

#include "platform/far_pointer.h"
#include "platform/text.h"

// The 64,000-byte area that DrawText draws into and PresentTarget shows; the screen until
// SetDrawTarget names another area.
extern FarPtr DrawTarget;

// Start-up: the screen itself becomes the DrawTarget.
void InitGraphics();

void SetTextMode();
void SetGraphicsMode();
void SetDrawTarget(FarPtr area);
void ClearBuffer(FarPtr area, uint8_t colour);
void WaitRetrace();
void PresentTarget();

// Draws text into the DrawTarget at (x, y) in one colour; a negative x centres each line, a
// negative y places the text by its length.
void DrawText(int16_t x, int16_t y, Text text, uint8_t colour);
