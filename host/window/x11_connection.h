// The window's X server connection, watched: Xlib's default handlers end the process with code 1
// when the server goes away or the window is destroyed from outside, before any dump could be
// written. With these, the failure is noted instead, and the window ends the run. Also whether a
// window manager runs there, which full screen needs.
#pragma once

#include <optional>
#include <string>

struct SDL_Window;

// Takes over Xlib's error handlers for the window's connection; nothing when the window is not
// on X11.
void WatchX11Connection(SDL_Window* window);

// Why the display is lost, once it is: the connection broke or the server refused a request on
// the window.
std::optional<std::string> X11DisplayLoss();

// Forgets a loss, for a new window in the same process.
void ResetX11DisplayLoss();

// Whether the window's full-screen requests are carried out: false only on an X server with no
// window manager that says it takes them (_NET_SUPPORTING_WM_CHECK on the root window).
bool FullScreenRequestsHonoured(SDL_Window* window);
