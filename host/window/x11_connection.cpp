// Once the I/O error handler has returned, the exit handler (libX11 1.7 and later) keeps Xlib
// from exiting, and every later call on the connection returns at once; SDL's calls on it are
// then harmless, but none of its teardown must wait on the server any more.
#include "host/window/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

namespace {

std::optional<std::string> displayLoss;

#ifdef SDL_VIDEO_DRIVER_X11
int OnConnectionBroken(Display*) {
  if (!displayLoss) displayLoss = "the connection to the X server broke";
  return 0;
}

void OnConnectionExit(Display*, void*) {}

int OnRequestRefused(Display* display, XErrorEvent* error) {
  if (!displayLoss) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    displayLoss = std::string("the X server refused a request on the window (") + text + ")";
  }
  return 0;
}
#endif

}  // namespace

void WatchX11Connection(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(OnConnectionBroken);
  XSetIOErrorExitHandler(info.info.x11.display, OnConnectionExit, nullptr);
  XSetErrorHandler(OnRequestRefused);
#else
  (void)window;
#endif
}

std::optional<std::string> X11DisplayLoss() { return displayLoss; }

void ResetX11DisplayLoss() { displayLoss.reset(); }

bool FullScreenRequestsHonoured(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        AnyPropertyType, &type, &format, &items, &after, &value);
  if (value) XFree(value);
  return status == Success && type != None && items > 0;
#else
  (void)window;
  return true;
#endif
}
