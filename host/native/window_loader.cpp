#include "host/native/window_loader.h"

#include <dlfcn.h>

#include <system_error>

#include "host/core/shown_value.h"
#include "host/window/window_module.h"

#ifndef ROTDEMO_MODULE_FROM_PROGRAM
#define ROTDEMO_MODULE_FROM_PROGRAM "../lib/rotdemo"
#endif

namespace {

namespace fs = std::filesystem;

// The module's file: beside the program where it was built, else in the installed folder.
fs::path ModuleFile(const fs::path& programFile) {
  const fs::path beside = programFile.parent_path() / kWindowModuleFile;
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return beside;
  return (programFile.parent_path() / ROTDEMO_MODULE_FROM_PROGRAM / kWindowModuleFile)
      .lexically_normal();
}

// The module's entry point, loaded once; nullptr with the loader's reason in error.
OpenWindowDisplayFunction LoadEntry(const fs::path& programFile, std::string& error) {
  static OpenWindowDisplayFunction entry = nullptr;
  if (entry != nullptr) return entry;
  const fs::path module = ModuleFile(programFile);
  // Loaded for good: the display's code must outlive the display, which lives to the run's end.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    error = "the window module cannot be loaded: " + std::string(reason ? reason : "unknown");
    return nullptr;
  }
  entry = reinterpret_cast<OpenWindowDisplayFunction>(::dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr)
    error = "the window module " + ShownText(module.string()) + " has no entry point";
  return entry;
}

}  // namespace

std::unique_ptr<Display> OpenWindowFromModule(const fs::path& programFile, std::string& error) {
  const OpenWindowDisplayFunction open = LoadEntry(programFile, error);
  if (open == nullptr) return nullptr;
  return std::unique_ptr<Display>(open(error));
}
