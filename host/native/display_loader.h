// The displays that are modules of their own (host/core/display_module.h), from one table: each
// loaded at its first use and never unloaded, found beside the program (as built) or in the
// installed module folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/core/display.h"
#include "host/core/settings.h"

struct DisplayModule {
  DisplayKind kind;
  const char* name;     // as the messages call the display: "window", "terminal"
  const char* file;     // beside the program in the build, in its module folder once installed
  const char* package;  // the Debian package that installs it
};

// The module of a display, or nothing for one the program draws itself (headless).
std::optional<DisplayModule> DisplayModuleOf(DisplayKind kind);

// The display of that kind from its module, or nothing with the one line that says why in error:
// the module could not be loaded (it, or a library it needs, is not installed: the line names
// the package to install), or the display could not be opened. A module's way to give its
// device back is handed to the stop handlers (SetBeforeAbruptEnd). programFile: the running
// program's file; environment: the program's.
std::unique_ptr<Display> OpenDisplayFromModule(const DisplayModule& module,
                                               const std::filesystem::path& programFile,
                                               char** environment, std::string& error);
