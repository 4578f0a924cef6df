#include "demo/demo.h"

#include <cstdint>

#include "console/console.h"
#include "console/reports.h"
#include "demo/rotation.h"
#include "graphics/font.h"
#include "graphics/graphics.h"
#include "graphics/palette.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "vesa2/vesa2.h"

uint8_t CaptionColour = 0;

namespace {

constexpr uint32_t kMemoryNeeded = kScreenBufferBytes + kSourceImageBytes;  // 74,000
constexpr uint8_t kExitNotEnoughMemory = 8;
constexpr uint8_t kBackgroundColour = 0;
constexpr int16_t kCaptionCentred = -1;

// Every unit's start-up step, in the order the units are built on one another.
void StartUnits() {
  // keyboard: nothing
  InitFont();
  InitGraphics();
  InitConsole();
  InitReports();
  // file opening, palette, byte reader, hexadecimal text: nothing
  InitVesa2();
  // PCX loader: nothing
}

// The total free (not the largest block) must hold both buffers.
void CheckFreeMemory() {
  if (MemAvail() >= kMemoryNeeded) return;
  SetTextMode();
  WriteText(Cp437("Pas assez de mémoire libre pour crée un double buffer !"));
  WriteLineEnd();
  WriteText(Cp437("(manque "));
  WriteInteger(static_cast<int32_t>(kMemoryNeeded) - static_cast<int32_t>(MemAvail()));
  WriteText(Cp437(" octets)"));
  WriteLineEnd();
  Halt(kExitNotEnoughMemory);
}

void SetUp() {
  ScreenBuffer = GetMem(kScreenBufferBytes);
  SetDrawTarget(ScreenBuffer);
  SourceImage = GetMem(kSourceImageBytes);
  BuildTrigTables();
  SetGraphicsMode();  // before the picture's palette goes into the DAC
  LoadPcx(SourceImage, kSourceSide, kSourceSide, Cp437("Quenabel"));
  CaptionColour = BrightestColour();
  CurrentAngle = 0;
}

// Frames until a keystroke waits; the key is tested only after a frame has been shown.
void RunPhase(const Phase& phase) {
  const Text caption = Cp437(phase.captionUtf8);
  do {
    ShowFrame(phase.renderer, caption, RetraceWait::kWait);
  } while (!KeyWaiting());
  if (phase.removeEndingKey) ReadKey();
}

void ShutDown() {
  SetTextMode();
  FreeMem(ScreenBuffer, kScreenBufferBytes);
  FreeMem(SourceImage, kSourceImageBytes);
  Halt(0);
}

}  // namespace

void Render(Renderer renderer) {
  switch (renderer) {
    case Renderer::kNoTable:
      RotateNoTable();
      break;
    case Renderer::kWithTable:
      RotateWithTable();
      break;
    case Renderer::kOptimised:
      RotateOptimised();
      break;
  }
}

void StepAngle() { CurrentAngle = CurrentAngle == 359 ? 0 : CurrentAngle + 1; }

void ShowFrame(Renderer renderer, const Text& caption, RetraceWait wait) {
  ClearBuffer(ScreenBuffer, kBackgroundColour);
  Render(renderer);
  DrawText(kCaptionCentred, kCaptionTop, caption, CaptionColour);
  StepAngle();
  if (wait == RetraceWait::kWait) WaitRetrace();
  PresentTarget();
}

void RotdemoProgram() {
  StartUnits();
  CheckFreeMemory();
  SetUp();
  for (const Phase& phase : kDemoPhases) RunPhase(phase);
  ShutDown();
}
