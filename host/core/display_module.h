// A display of the native program built as a module of its own (rotdemo-window.so,
// rotdemo-terminal.so), which the program loads only when a run asks for that display, so that
// a headless run, or `rotdemo --version`, loads none of the libraries the displays bring (SDL
// and X11; libchafa and GLib). Every module has the one entry point declared here, looked up by
// name on the module's own handle; host/native/display_loader.* loads them.
#pragma once

#include <string>

class Display;

// What a display module offers the program.
struct DisplayModuleEntries {
  // Opens the display, owned by the caller (deleted through Display's virtual destructor), or
  // nullptr with the one line that says why in error. environment: the program's.
  Display* (*open)(char** environment, std::string& error);
  // Gives the display's device back with async-signal-safe calls only, for a second stop signal
  // that ends the process at once (the terminal's settings); nullptr when there is none.
  void (*restoreFromSignal)();
};

// The name the program looks the entry point up by (dlsym).
constexpr const char* kDisplayModuleEntry = "RotdemoDisplayModule";

// The entry point, defined by each module.
extern "C" DisplayModuleEntries RotdemoDisplayModule();
using DisplayModuleFunction = DisplayModuleEntries (*)();
