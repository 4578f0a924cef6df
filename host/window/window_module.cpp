// The window's module (rotdemo-window.so): its entry point.
#include <type_traits>

#include "host/core/display_module.h"
#include "host/window/window_display.h"

namespace {

Display* OpenWindow(char** /*environment*/, std::string& error) {
  std::string reason;
  std::unique_ptr<WindowDisplay> window = WindowDisplay::Open(reason);
  if (!window) {
    error = "no display could be opened (" + reason +
            "); to run without a window, set ROTDEMO_DISPLAY=headless";
  }
  return window.release();
}

}  // namespace

extern "C" DisplayModuleEntries RotdemoDisplayModule() { return {OpenWindow, nullptr}; }

// The entry's type as the program calls it.
static_assert(std::is_same_v<decltype(&RotdemoDisplayModule), DisplayModuleFunction>);
