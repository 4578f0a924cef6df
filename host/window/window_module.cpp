#include "host/window/window_module.h"

#include <type_traits>

#include "host/window/window_display.h"

// Looked up by name: the one symbol of the module the program calls.
extern "C" Display* RotdemoOpenWindowDisplay(std::string& error) {
  return WindowDisplay::Open(error).release();
}

// The entry's type as the program calls it.
static_assert(std::is_same_v<decltype(&RotdemoOpenWindowDisplay), OpenWindowDisplayFunction>);
