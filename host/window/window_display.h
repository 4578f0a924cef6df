// The SDL2 window: the screen at an integer scale in the 4:3 shape of a CRT, the keyboard into
// the BIOS buffer, Alt+Enter for full screen, the run's readout in the title. It never waits for
// the monitor: it draws and reads events at the start of every retrace and returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/display.h"
#include "host/core/screen_picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class WindowDisplay : public Display {
 public:
  // The window, or nothing with the reason in error when no display can be opened.
  static std::unique_ptr<WindowDisplay> Open(std::string& error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // Draws the screen and handles the window's events: keys go to the
  // BIOS buffer; closing the window or Ctrl+C throws HostStop (exit code 130).
  // Losing the display (the X server gone, the window destroyed from outside) throws HostStop
  // (exit code 75).
  void RetraceBegins(const ScreenState& screen, KeyboardBios& keyboard) override;
  // Looks for the window's close, Ctrl+C and the display's loss only.
  void WhileSleeping() override;
  bool TakesKeys() const override { return true; }
  // In the window's title.
  void ShowReadout(const std::string& text) override;

  bool FullScreen() const;

  // Draws a screen, changed or not.
  void Draw(const ScreenState& screen);

  struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  // Where the picture goes in an output of that size: the largest integer multiple of 320 x 240
  // that fits (at least 1), centred.
  static Rect PictureRect(int outputWidth, int outputHeight);

 private:
  WindowDisplay() = default;
  void Upload(const Picture& picture);
  void HandleEvents(KeyboardBios& keyboard);
  void ToggleFullScreen();
  static void StopOnDisplayLoss();
  // Whether the screen memory shown changed since it was last looked at (a change of mode is
  // the view state's).
  bool ScreenChanged(const ScreenState& screen);

  // Besides the screen memory, what the picture depends on.
  struct ViewState {
    uint16_t mode = 0xFFFF;
    DacPalette palette{};
    TextView textView;
    friend bool operator==(const ViewState&, const ViewState&) = default;
  };
  static ViewState ViewStateOf(const ScreenState& screen);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<uint8_t> lastScreen_;  // the screen memory last looked at
  ViewState drawnState_;
  bool redrawNeeded_ = true;  // the window was shown, exposed, resized...
  // Full screen made by the window itself, where no window manager would make it: the window
  // moved and sized to the screen, and where it was before.
  bool ownFullScreen_ = false;
  Rect windowedPlace_;
};
