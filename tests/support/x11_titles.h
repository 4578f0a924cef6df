// The windows' titles on an X server, read as a window manager or a task bar reads them.
#pragma once

#include <string>
#include <vector>

// The titles (_NET_WM_NAME) of the top-level windows of display, through a connection of its
// own; nothing when the display cannot be opened.
std::vector<std::string> WindowTitles(const std::string& display);
