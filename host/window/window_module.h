// The window as a module of its own (rotdemo-window.so), loaded by the program only when a run
// asks for the window, so that a headless run loads neither SDL nor the display libraries it
// brings. The module's one entry point, by name, and its type.
#pragma once

#include <string>

class Display;

// The name the program looks the entry point up by (dlsym).
constexpr const char* kWindowModuleEntry = "RotdemoOpenWindowDisplay";
// The module's file name, beside the program in the build, in its module folder once installed.
constexpr const char* kWindowModuleFile = "rotdemo-window.so";

// Opens the window (WindowDisplay::Open): the display, owned by the caller (deleted through
// Display's virtual destructor), or nullptr with the reason in error.
using OpenWindowDisplayFunction = Display* (*)(std::string& error);
