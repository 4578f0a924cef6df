// The terminal display's module (rotdemo-terminal.so): its entry point.
#include <type_traits>

#include "host/core/display_module.h"
#include "host/terminal/terminal_display.h"
#include "host/terminal/terminal_session.h"

namespace {

Display* OpenTerminal(char** environment, std::string& error) {
  return TerminalDisplay::Open(environment, error).release();
}

}  // namespace

extern "C" DisplayModuleEntries RotdemoDisplayModule() {
  return {OpenTerminal, TerminalSession::RestoreFromSignal};
}

// The entry's type as the program calls it.
static_assert(std::is_same_v<decltype(&RotdemoDisplayModule), DisplayModuleFunction>);
