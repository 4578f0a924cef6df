// The demonstration's main sequence, and its frame, which the benchmarks and the hosts' readout
// share with it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

// The brightest colour of the picture's palette, in which the captions are drawn.
extern uint8_t CaptionColour;

// The captions of the three phases, in order, as UTF-8 (drawn in code page 437).
constexpr std::array<std::string_view, 3> kPhaseCaptions = {"sans table précalculée", "AVEC table",
                                                            "table + optimisation"};

// A caption is centred under the picture in the BIOS font's 8 x 8 cells, their top row on the
// screen's row 191, so that they fill its last eight rows.
constexpr int16_t kCaptionTop = 191;
constexpr int kCaptionCell = 8;

enum class Renderer : uint8_t { kNoTable, kWithTable, kOptimised };

struct Phase {
  Renderer renderer;
  std::string_view captionUtf8;
  bool removeEndingKey;  // the keystroke that ends the last phase is left for the command prompt
};

constexpr std::array<Phase, 3> kDemoPhases = {{
    {Renderer::kNoTable, kPhaseCaptions[0], true},
    {Renderer::kWithTable, kPhaseCaptions[1], true},
    {Renderer::kOptimised, kPhaseCaptions[2], false},
}};

// The picture turned into the screen buffer at CurrentAngle by that renderer.
void Render(Renderer renderer);

// CurrentAngle a degree on, 359 going back to 0.
void StepAngle();

// One frame: the screen buffer cleared, the picture turned into it, the caption drawn under it,
// the angle stepped, and the buffer copied to the screen. The program waits for the retrace
// before the copy; a measurement of the frame's work leaves the wait out.
enum class RetraceWait : uint8_t { kWait, kLeaveOut };
void ShowFrame(Renderer renderer, const Text& caption, RetraceWait wait);

// The whole program: every unit's start-up, then the main sequence. Ends with Halt.
void RotdemoProgram();
