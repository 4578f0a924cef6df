// rotdemo: the settings, the display, the emulated PC, the program, and what a person should
// see after the run (the text screen on standard error, the dump).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "demo/demo.h"
#include "host/display.h"
#include "host/dump.h"
#include "host/exit_codes.h"
#include "host/installed_picture.h"
#include "host/interrupt_signal.h"
#include "host/rotdemo_run.h"
#include "host/settings.h"
#include "host/text_screen.h"
#include "host/window_display.h"
#include "platform/pc/machine.h"
#include "platform/pc_map.h"

extern char** environ;

namespace {

void SayLine(const std::string& line) { std::fprintf(stderr, "rotdemo: %s\n", line.c_str()); }

// Whether standard error shows colours: a terminal, unless NO_COLOR asks for none.
bool ColourTerminal() {
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDERR_FILENO) && !(noColour && *noColour);
}

// The dump file must be writable before the run is worth starting.
bool DumpFileWritable(const std::filesystem::path& file, std::string& error) {
  std::FILE* stream = std::fopen(file.c_str(), "a");
  if (stream && std::fclose(stream) == 0) return true;
  error = "cannot write the dump " + file.string() + ": " + std::strerror(errno);
  return false;
}

std::unique_ptr<Display> OpenDisplay(const Settings& settings) {
  if (settings.display == DisplayKind::kHeadless) return std::make_unique<HeadlessDisplay>();
  std::string error;
  auto window = WindowDisplay::Open(error);
  if (!window) {
    SayLine("no display could be opened (" + error +
            "); to run without a window, set ROTDEMO_DISPLAY=headless");
  }
  return window;
}

// What the person sees after the run: a text screen left by the program, then the dump.
int FinishRun(Machine& machine, const Settings& settings, int exitCode) {
  const ScreenState screen = ScreenStateOf(machine);
  if (screen.mode == kTextMode) {
    const std::string text = TerminalText(screen.text, ColourTerminal());
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  if (!settings.dumpFile) return exitCode;
  std::string error;
  if (!WriteDump(*settings.dumpFile, DumpOf(screen, machine.keyboardBios().Waiting(), exitCode),
                 error)) {
    SayLine(error);
    return kExitCannotWrite;
  }
  return exitCode;
}

int Run(Settings settings) {
  std::string error;
  if (settings.recordFolder && !PrepareRecordFolder(*settings.recordFolder, error)) {
    SayLine(error);
    return kExitCannotWrite;
  }
  if (settings.dumpFile && !DumpFileWritable(*settings.dumpFile, error)) {
    SayLine(error);
    return kExitCannotWrite;
  }
  InstallInterruptHandler();
  const std::unique_ptr<Display> display = OpenDisplay(settings);
  if (!display) return kExitNoDisplay;

  std::error_code noDirectory;
  const std::filesystem::path here = std::filesystem::current_path(noDirectory);
  if (!noDirectory) settings.machine.currentDirectory = here;
  RotdemoRun run(settings, *display);
  const RunOutcome outcome = run.Run(RotdemoProgram);
  const int exitCode = FinishRun(run.machine(), settings, outcome.exitCode);
  if (!outcome.stopMessage.empty()) SayLine(outcome.stopMessage);
  if (const auto hint = InstalledPictureHint(exitCode, RunningProgramFile())) SayLine(*hint);
  return exitCode;
}

}  // namespace

int main() {
  const SettingsOutcome outcome = ParseSettings(RotdemoVariables(environ));
  for (const std::string& warning : outcome.warnings) SayLine("warning: " + warning);
  if (!outcome.settings) {
    SayLine("bad setting " + outcome.error);
    return kExitBadSetting;
  }
  return Run(*outcome.settings);
}
