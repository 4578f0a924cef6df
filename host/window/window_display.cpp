#include "host/window/window_display.h"

#include <SDL.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "host/core/exit_codes.h"
#include "host/core/key_names.h"
#include "host/core/screen_picture.h"
#include "host/window/window_keys.h"
#include "host/window/x11_connection.h"
#include "platform/pc/machine.h"
#include "platform/pc_map.h"

namespace {

constexpr int kShapeWidth = 320;  // 320 x 200 pixels shown 1.2 times as tall as wide
constexpr int kShapeHeight = 240;
constexpr int kStartScale = 3;

bool IsAltEnter(const SDL_KeyboardEvent& key) {
  const SDL_Keycode code = key.keysym.sym;
  return (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT);
}

bool IsCtrlC(const SDL_KeyboardEvent& key) {
  return key.keysym.scancode == SDL_SCANCODE_C && (key.keysym.mod & KMOD_CTRL) &&
         !(key.keysym.mod & KMOD_ALT);
}

// With no screen to show on, SDL falls back to a driver that draws nowhere: a window there
// would run unseen, and a demo nobody can see is no display at all, unless asked for by name.
bool OnlyAnInvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || (asked != nullptr && *asked != '\0')) return false;
  return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool CharactersAreUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// SDL's X11 window keeps its old title when the new one does not fit the character set of the
// locale, and a program starts in the C locale, which holds no "é" nor "—": the titles are
// UTF-8, so the characters' locale is the user's if it is UTF-8, else C.UTF-8.
void UseUtf8Characters() {
  if (CharactersAreUtf8()) return;
  if (std::setlocale(LC_CTYPE, "") && CharactersAreUtf8()) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool NamesAbsolutePath(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] == '/';
}

// Whether libwayland could reach a compositor: without any of these it fails, but only after a
// line of its own on standard error ("XDG_RUNTIME_DIR is invalid or not set").
bool WaylandReachable() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  return (socket != nullptr && *socket != '\0') || NamesAbsolutePath("WAYLAND_DISPLAY") ||
         NamesAbsolutePath("XDG_RUNTIME_DIR");
}

// Starts SDL's video with the driver asked for (SDL_VIDEODRIVER), or the first of SDL's own, in
// its order, that starts, leaving Wayland out when no compositor can be reached.
bool StartVideo() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((asked != nullptr && *asked != '\0') || WaylandReachable()) {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (std::strcmp(driver, "wayland") == 0) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::Open(std::string& error) {
  UseUtf8Characters();
  // Ctrl+C is the host's own (interrupt_signal.h); the window must never wait for the monitor.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (!StartVideo()) {
    error = SDL_GetError();
    return nullptr;
  }
  if (OnlyAnInvisibleDriver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "SDL found no screen, only its offscreen driver";
    return nullptr;
  }
  std::unique_ptr<WindowDisplay> display(new WindowDisplay());
  display->window_ =
      SDL_CreateWindow("rotdemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kShapeWidth * kStartScale, kShapeHeight * kStartScale, SDL_WINDOW_RESIZABLE);
  if (display->window_) display->renderer_ = SDL_CreateRenderer(display->window_, -1, 0);
  if (!display->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  WatchX11Connection(display->window_);
  return display;
}

WindowDisplay::~WindowDisplay() {
  if (X11DisplayLoss()) return;  // nothing of SDL's may wait on a server that is gone
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // The window is SDL's only user: SDL_Quit also lets go of what video start-up took (D-Bus).
  SDL_Quit();
}

WindowDisplay::Rect WindowDisplay::PictureRect(int outputWidth, int outputHeight) {
  int scale = std::min(outputWidth / kShapeWidth, outputHeight / kShapeHeight);
  if (scale < 1) scale = 1;
  const int width = kShapeWidth * scale;
  const int height = kShapeHeight * scale;
  return Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

bool WindowDisplay::FullScreen() const {
  return ownFullScreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                               SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// Without a window manager, SDL's full screen would take the screen's size for the window's
// while the X server keeps the window as it is, and the picture would be cut: the window is
// then moved and sized to the screen by hand, which a server without a manager does at once.
void WindowDisplay::ToggleFullScreen() {
  redrawNeeded_ = true;
  if (!ownFullScreen_ && FullScreenRequestsHonoured(window_)) {
    SDL_SetWindowFullscreen(window_, FullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  if (ownFullScreen_) {
    SDL_SetWindowSize(window_, windowedPlace_.width, windowedPlace_.height);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
    ownFullScreen_ = false;
    return;
  }
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) != 0) return;
  SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
  SDL_GetWindowSize(window_, &windowedPlace_.width, &windowedPlace_.height);
  SDL_SetWindowPosition(window_, screen.x, screen.y);
  SDL_SetWindowSize(window_, screen.w, screen.h);
  ownFullScreen_ = true;
}

// Draws only what changed: the retraces that real timing reports in a burst after a long
// computation show the same screen, and a still text screen changes only with its blinking.
void WindowDisplay::ShowScreen(const ScreenTracker& screen) {
  if (!screen.Change().picture && !redrawNeeded_) return;
  Draw(screen.Screen());
  redrawNeeded_ = false;
}

void WindowDisplay::Draw(const ScreenState& screen) {
  const Picture picture = ScreenPicture(screen);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!picture.pixels.empty()) {
    Upload(picture);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const Rect rect = PictureRect(outputWidth, outputHeight);
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void WindowDisplay::Upload(const Picture& picture) {
  if (!texture_ || textureWidth_ != picture.width || textureHeight_ != picture.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture.width, picture.height);
    textureWidth_ = picture.width;
    textureHeight_ = picture.height;
  }
  SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(),
                    picture.width * static_cast<int>(sizeof(uint32_t)));
}

void WindowDisplay::ShowReadout(const std::string& text) {
  SDL_SetWindowTitle(window_, text.c_str());
}

std::optional<HostStop> WindowDisplay::WhileSleeping() {
  SDL_PumpEvents();
  if (std::optional<HostStop> loss = DisplayLoss()) return loss;
  // Only the stops are taken now; the rest waits for the next retrace.
  SDL_Event events[64];
  const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
  for (int i = 0; i < count; ++i) {
    if (events[i].type == SDL_QUIT) return HostStop{kExitInterrupted, "the window was closed"};
    if (events[i].type == SDL_KEYDOWN && IsCtrlC(events[i].key)) {
      return HostStop{kExitInterrupted, "interrupted (Ctrl+C)"};
    }
  }
  return std::nullopt;
}

std::optional<HostStop> WindowDisplay::DisplayLoss() {
  if (const auto loss = X11DisplayLoss()) {
    return HostStop{kExitDisplayLost, "the display was lost: " + *loss};
  }
  return std::nullopt;
}

// The events up to a stop: the events after it stay unread, as the run ends there.
PortRequests WindowDisplay::TakeRequests() {
  PortRequests requests;
  requests.stop = DisplayLoss();
  if (requests.stop) return requests;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      requests.stop = HostStop{kExitInterrupted, "the window was closed"};
      return requests;
    }
    if (event.type == SDL_WINDOWEVENT) redrawNeeded_ = true;
    // A left click, or a tap (which SDL gives as one), types Space, as on the page.
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
      requests.keys.push_back(kSpaceKey);
    }
    if (event.type != SDL_KEYDOWN) continue;
    if (IsCtrlC(event.key)) {
      requests.stop = HostStop{kExitInterrupted, "interrupted (Ctrl+C)"};
      return requests;
    }
    if (IsAltEnter(event.key)) {
      if (!event.key.repeat) ToggleFullScreen();
      continue;
    }
    if (const auto key = KeyStrokeFromSdl(event.key.keysym)) requests.keys.push_back(*key);
  }
  requests.stop = DisplayLoss();
  return requests;
}
