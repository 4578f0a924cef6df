// The window, from its module (host/window/window_module.h): loaded at the first call, never
// unloaded, found beside the program (as built) or in the installed module folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/core/display.h"

// The window, or nothing with the reason in error: the module could not be loaded (it, or SDL,
// is not installed), or no display could be opened. programFile: the running program's file.
std::unique_ptr<Display> OpenWindowFromModule(const std::filesystem::path& programFile,
                                              std::string& error);
