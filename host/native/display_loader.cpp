/*
 * Finds a display's shared library, loads it and opens the display through the entry points it
 * returns. DisplayModuleOf picks the table row, and OpenDisplayFromModule passes it to
 * LoadEntries, which locates the file, calls dlopen and dlsym, and remembers the entries by kind.
 * Loading failures come back as a null display with one line in error, worded by CannotLoad.
 */
#include "host/native/display_loader.h"

#include <dlfcn.h>

#include <array>
#include <map>
#include <string_view>
#include <system_error>

#include "host/core/display_module.h"
#include "host/core/shown_value.h"
#include "host/outputs/interrupt_signal.h"

#ifndef ROTDEMO_MODULE_FROM_PROGRAM
// Relative to the program's folder, not to the current directory.
#define ROTDEMO_MODULE_FROM_PROGRAM "../lib/rotdemo"
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::array kDisplayModules{
    DisplayModule{DisplayKind::kWindow, "window", "rotdemo-window.so", "rotdemo-window"},
    DisplayModule{DisplayKind::kTerminal, "terminal", "rotdemo-terminal.so", "rotdemo-terminal"},
};

// The module's file: beside the program where it was built, else in the installed folder.
fs::path ModuleFile(const fs::path& programFile, const DisplayModule& module) {
  const fs::path beside = programFile.parent_path() / module.file;
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return beside;
  // No check that the file exists here: LoadEntries makes it, and its message then names this
  // installed path.
  return (programFile.parent_path() / ROTDEMO_MODULE_FROM_PROGRAM / module.file).lexically_normal();
}

std::string CannotLoad(const DisplayModule& module, const std::string& reason) {
  return std::string("the ") + module.name + " module cannot be loaded (" + reason +
         "): install the package " + module.package +
         ", or set ROTDEMO_DISPLAY=headless to run without a display";
}

// The loader's reason, short: the module's own name left out, a library it needs and cannot
// find named alone.
std::string LoadFailure(const fs::path& file, std::string_view reason) {
  // The 2 is the ": " after the path.
  if (reason.starts_with(file.native() + ": ")) reason.remove_prefix(file.native().size() + 2);
  constexpr std::string_view kNotFound = ": cannot open shared object file";
  // So "libfoo.so.1: cannot open shared object file: No such file or directory" becomes
  // "libfoo.so.1 not found".
  if (const std::size_t at = reason.find(kNotFound); at != std::string_view::npos)
    return ShownText(reason.substr(0, at)) + " not found";
  return ShownText(reason);
}

// The module's entry points, loaded once; nothing with the one line why in error.
std::optional<DisplayModuleEntries> LoadEntries(const fs::path& programFile,
                                                const DisplayModule& module, std::string& error) {
  // Only successes are stored, so a failed load is tried again at the next call.
  static std::map<DisplayKind, DisplayModuleEntries> loaded;
  if (const auto found = loaded.find(module.kind); found != loaded.end()) return found->second;
  const fs::path file = ModuleFile(programFile, module);
  std::error_code noFile;
  // Checked before dlopen so that a missing module is told apart from a missing library that the
  // module needs.
  if (!fs::exists(file, noFile)) {
    error = CannotLoad(module, "no file " + ShownText(file.string()));
    return std::nullopt;
  }
  // Loaded for good: the display's code must outlive the display, which lives to the run's end.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // With RTLD_NOW an unresolved function fails here, where it can be reported, and not at its
  // first call during the run.
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    error = CannotLoad(module, LoadFailure(file, reason ? reason : "unknown"));
    return std::nullopt;
  }
  const auto entry = reinterpret_cast<DisplayModuleFunction>(::dlsym(handle, kDisplayModuleEntry));
  if (entry == nullptr) {
    error = CannotLoad(module, ShownText(file.string()) + " has no entry point");
    return std::nullopt;
  }
  // The module's entry function runs here, once for each kind; later calls get the stored copy.
  return loaded[module.kind] = entry();
}

}  // namespace

std::optional<DisplayModule> DisplayModuleOf(DisplayKind kind) {
  for (const DisplayModule& module : kDisplayModules) {
    if (module.kind == kind) return module;
  }
  return std::nullopt;
}

std::unique_ptr<Display> OpenDisplayFromModule(const DisplayModule& module,
                                               const fs::path& programFile, char** environment,
                                               std::string& error) {
  const std::optional<DisplayModuleEntries> entries = LoadEntries(programFile, module, error);
  if (!entries || entries->open == nullptr) return nullptr;
  // The module hands over a raw pointer; the unique_ptr owns it from here on.
  std::unique_ptr<Display> display(entries->open(environment, error));
  // Set only once the display is open, so a failed open leaves the stop handlers as they were.
  if (display && entries->restoreFromSignal) SetBeforeAbruptEnd(entries->restoreFromSignal);
  return display;
}
