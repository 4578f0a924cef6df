// The SDL2 window: the screen at an integer scale in the 4:3 shape of a CRT, the keys handed to
// the run, Alt+Enter for full screen, the run's readout in the title. It never waits for the
// monitor: it draws and reads events at the start of every retrace and returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

  // Draws the screen when it changed, or when the window needs it again (shown, exposed,
  // resized...).
  void ShowScreen(const ScreenTracker& screen) override;
  // Handles the window's events: the keys typed, in order; closing the window or Ctrl+C asks
  // for a stop (exit code 130), and so does losing the display (the X server gone, the window
  // destroyed from outside: exit code 75).
  PortRequests TakeRequests() override;
  // Looks for the window's close, Ctrl+C and the display's loss only.
  std::optional<HostStop> WhileSleeping() override;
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
  void ToggleFullScreen();
  static std::optional<HostStop> DisplayLoss();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool redrawNeeded_ = true;  // the window was shown, exposed, resized...
  // Full screen made by the window itself, where no window manager would make it: the window
  // moved and sized to the screen, and where it was before.
  bool ownFullScreen_ = false;
  Rect windowedPlace_;
};
