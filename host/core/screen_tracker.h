// The one reading of the emulated PC's screen at each retrace, and what changed since the
// retrace before: every consumer of the screen (the window, the page, the readout, the
// recorders) asks this tracker instead of keeping a copy of the last screen to compare with.
#pragma once

#include <optional>
#include <vector>

#include "host/core/screen_state.h"

class Machine;

// What differs from the retrace before (on the first screen looked at, everything).
struct ScreenChange {
  bool first = true;  // the first screen looked at
  bool mode = false;
  // Mode 13h only, against the last mode 13h screen before this one (however long ago), so that
  // a screen left and found again unchanged is no change: its pixels, and its colours (the DAC
  // through the pixel mask).
  bool pixels = false;
  bool graphicsPalette = false;
  bool palette = false;   // the DAC through the pixel mask, against the retrace before
  bool cells = false;     // the text page's characters and attributes
  bool cursor = false;    // the CRT controller's cursor or the BIOS's
  bool blink = false;     // the blink phase
  bool textView = false;  // in text mode: the cursor or the blinking characters as shown
  // Whether the picture of the screen (ScreenPicture) may look otherwise: the first screen, a
  // new mode or DAC, new pixels in mode 13h, new cells or a new view of them in text mode.
  bool picture = true;
};

// A rectangle of the 320 x 200 mode 13h screen, in pixels.
struct PixelRectangle {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRectangle&, const PixelRectangle&) = default;
};

class ScreenTracker {
 public:
  // Reads machine's screen for its latest retrace.
  void Look(Machine& machine);
  // Takes a screen read elsewhere (ScreenStateOf), as Look does.
  void Take(ScreenState screen);

  // The latest screen (a default one before the first look), and what changed with it.
  const ScreenState& Screen() const { return screen_; }
  const ScreenChange& Change() const { return change_; }
  // In mode 13h: the smallest rectangle holding every pixel whose colour differs from the last
  // mode 13h screen before (all of the screen when there was none); nothing when no colour
  // differs, or outside mode 13h. Computed when asked.
  std::optional<PixelRectangle> ColourChange() const;

 private:
  ScreenState screen_;
  bool looked_ = false;
  ScreenChange change_;
  // The last mode 13h screen before screen_: its pixels (empty when there was none) and colours.
  std::vector<uint8_t> lastGraphics_;
  DacPalette lastGraphicsPalette_{};
};
