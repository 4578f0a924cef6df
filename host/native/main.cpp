// rotdemo: the settings, the display, the emulated PC, the program, and what a person should
// see after the run (the text screen on standard error, the dump).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "demo/demo.h"
#include "host/core/display.h"
#include "host/core/exit_codes.h"
#include "host/core/picture_import.h"
#include "host/core/run_outcome.h"
#include "host/core/settings.h"
#include "host/core/shown_value.h"
#include "host/core/text_screen.h"
#include "host/native/command_line.h"
#include "host/native/display_loader.h"
#include "host/native/installed_picture.h"
#include "host/native/native_run.h"
#include "host/native/native_settings.h"
#include "host/native/picture_option.h"
#include "host/outputs/dump.h"
#include "host/outputs/interrupt_signal.h"
#include "host/outputs/output_files.h"
#include "platform/pc/dos_file_system.h"
#include "platform/pc/machine.h"
#include "platform/pc_map.h"
#include "platform/text.h"

extern char** environ;

namespace {

void SayLine(const std::string& line) { std::fprintf(stderr, "rotdemo: %s\n", line.c_str()); }

// Whether standard error shows colours: a terminal, unless NO_COLOR asks for none.
bool ColourTerminal() {
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDERR_FILENO) && !(noColour && *noColour);
}

// The host file the program's open of its picture finds, or an empty path when there is none.
std::filesystem::path PicturePath(const std::filesystem::path& here) {
  std::filesystem::path picture;
  return ResolveDosName(here, kPictureFileName, picture) == 0 ? picture : std::filesystem::path();
}

// The output files, checked and made ready before the run is worth starting.
struct RunOutputs {
  FolderLock recordFolderLock;                        // held for the whole run
  std::vector<std::filesystem::path> createdFolders;  // removed when the run does not start
  OutputTarget dump;
  OutputTarget recording;
};

// Nothing when the outputs can serve, or the exit code after the refusal's line (the folders
// made for them removed again). picture: the host file the program reads its picture from (the
// image of --picture, or the folder's).
std::optional<int> PrepareOutputs(const Settings& settings, const std::filesystem::path& picture,
                                  RunOutputs& outputs) {
  std::optional<OutputRefusal> refusal;
  const std::filesystem::path& here = settings.machine.currentDirectory;
  ReservedFiles reserved{picture, settings.recordFolder, {here, kPictureFileName}, {}};
  if (settings.recordFolder) {
    refusal = PrepareRecordFolder(*settings.recordFolder, outputs.recordFolderLock,
                                  reserved.pictureLookup, &outputs.createdFolders);
  }
  if (!refusal && settings.recordAnimation) {
    refusal = PrepareRecordingFile(*settings.recordAnimation, reserved, outputs.recording);
    reserved.outputs.push_back(outputs.recording);
  }
  if (!refusal && settings.dumpFile)
    refusal = PrepareDumpFile(*settings.dumpFile, reserved, outputs.dump);
  if (!refusal) return std::nullopt;
  RemoveCreatedFolders(outputs.createdFolders, outputs.recordFolderLock);
  SayLine(refusal->message);
  return refusal->exitCode;
}

// A write to a closed pipe or past the file size limit fails with an error we report, instead
// of ending the process.
void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// What the run writes while the terminal shows it (the program's standard output, the host's
// lines) is held and written once the terminal is given back, where it stays readable.
class HeldStreams {
 public:
  explicit HeldStreams(bool hold) {
    if (!hold) return;
    output_ = open_memstream(&outputBytes_, &outputSize_);
    errors_ = open_memstream(&errorBytes_, &errorSize_);
  }
  ~HeldStreams() { Release(); }
  HeldStreams(const HeldStreams&) = delete;
  HeldStreams& operator=(const HeldStreams&) = delete;

  std::FILE* output() const { return output_ ? output_ : stdout; }
  std::FILE* errors() const { return errors_ ? errors_ : stderr; }
  // Writes what was held to standard output and standard error.
  void Release() {
    PassOn(output_, outputBytes_, outputSize_, stdout);
    PassOn(errors_, errorBytes_, errorSize_, stderr);
  }

 private:
  static void PassOn(std::FILE*& held, char*& bytes, std::size_t& size, std::FILE* to) {
    if (!held) return;
    std::fclose(held);
    held = nullptr;
    std::fwrite(bytes, 1, size, to);
    std::fflush(to);
    std::free(bytes);
    bytes = nullptr;
  }

  std::FILE* output_ = nullptr;
  std::FILE* errors_ = nullptr;
  char* outputBytes_ = nullptr;
  char* errorBytes_ = nullptr;
  std::size_t outputSize_ = 0;
  std::size_t errorSize_ = 0;
};

// The window and the terminal are modules of their own (display_loader.h).
std::unique_ptr<Display> OpenDisplay(const Settings& settings) {
  const std::optional<DisplayModule> module = DisplayModuleOf(settings.display);
  if (!module) return std::make_unique<HeadlessDisplay>();
  std::string error;
  auto display = OpenDisplayFromModule(*module, RunningProgramFile(), environ, error);
  if (!display) SayLine(error);
  return display;
}

// What the person sees after the run: a text screen left by the program (kept in screenText, as
// plain text), after a run a person watched what each phase cost, then the dump; the exit code
// as ExitCodeAfterOutputs says.
int FinishRun(NativeRun& run, const Settings& settings, const OutputTarget& dump, int exitCode,
              std::string& screenText) {
  Machine& machine = run.machine();
  const ScreenState screen = ScreenStateOf(machine);
  if (screen.mode == kTextMode) {
    const std::string text = TerminalText(screen.text, ColourTerminal());
    std::fwrite(text.data(), 1, text.size(), stderr);
    screenText = TerminalText(screen.text, false);
  }
  const std::vector<PhaseCost> phases = run.host().phaseCosts().Phases();
  if (settings.display != DisplayKind::kHeadless && !phases.empty()) {
    const std::string table = PhaseCostTable(phases, ModelReadoutName(settings.machine.cpu));
    std::fwrite(table.data(), 1, table.size(), stderr);
  }
  if (!settings.dumpFile) return exitCode;
  MachineDump contents = DumpOf(screen, machine.keyboardBios().Waiting(), exitCode);
  contents.phases = phases;
  std::string error;
  const bool written = WriteDump(dump, contents, error);
  if (!written) SayLine(error);
  return ExitCodeAfterOutputs(exitCode, written, RequestedStopSignal());
}

// The lines after a run that ended on its picture: what the picture must be after the program's
// report on it; where a picture is and how to give one after it was not found.
void AdviseOnPicture(int exitCode, const std::string& screenText) {
  if (const auto advice = RefusedPictureAdvice(exitCode, screenText, AdviceFor::kCommandLine)) {
    SayLine(*advice);
  }
  const std::filesystem::path program = RunningProgramFile();
  if (const auto advice = MissingPictureAdvice(exitCode, program)) SayLine(*advice);
  if (const auto hint = InstalledPictureHint(exitCode, program)) SayLine(*hint);
}

// image: the image of --picture (empty: the folder's Quenabel.pcx).
int Run(Settings settings, const std::string& image) {
  std::error_code noDirectory;
  const std::filesystem::path here = std::filesystem::current_path(noDirectory);
  if (!noDirectory) settings.machine.currentDirectory = here;
  std::filesystem::path picture = PicturePath(settings.machine.currentDirectory);
  if (!image.empty()) {
    std::string error;
    std::optional<DiskFile> lent = PictureForDisk(image, error);
    if (!lent) {
      SayLine(error);
      return kExitBadSetting;
    }
    settings.machine.memoryFiles.push_back(std::move(*lent));
    picture = image;
  }
  RunOutputs outputs;
  if (const std::optional<int> refused = PrepareOutputs(settings, picture, outputs))
    return *refused;
  std::unique_ptr<Display> display = OpenDisplay(settings);
  if (!display) {
    RemoveCreatedFolders(outputs.createdFolders, outputs.recordFolderLock);
    return kExitNoDisplay;
  }

  HeldStreams held(settings.display == DisplayKind::kTerminal);
  NativeRun run(settings, *display, held.output(), held.errors());
  if (settings.recordAnimation) run.RecordTo(outputs.recording);
  const RunOutcome outcome = run.Run(RotdemoProgram);
  display->Close();
  held.Release();
  std::string screenText;
  const int exitCode = FinishRun(run, settings, outputs.dump, outcome.exitCode, screenText);
  if (!outcome.stopMessage.empty()) {
    SayLine(outcome.stopMessage);
  } else if (const int signal = RequestedStopSignal(); signal != 0) {
    SayLine(StopSignalDescription(signal));  // it came while the dump was written
  }
  AdviseOnPicture(exitCode, screenText);
  return exitCode;
}

// Prints the help or the version; 74 when standard output cannot take it.
int Answer(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  SayLine(std::string("cannot write to standard output: ") + std::strerror(errno));
  return kExitCannotWrite;
}

int Convert(const CommandLine& line) {
  std::string error;
  const int exitCode = ConvertPicture(line.picture, line.output, error);
  if (exitCode != kExitNormal) SayLine(error);
  return exitCode;
}

// The host's own options, before any setting is read: nothing when the demo is to run.
std::optional<int> AnswerCommandLine(const CommandLine& line) {
  switch (line.action) {
    case CommandLineAction::kRun:
      return std::nullopt;
    case CommandLineAction::kConvert:
      return Convert(line);
    case CommandLineAction::kHelp:
      return Answer(HelpText(InstalledPictureFolder(RunningProgramFile())));
    case CommandLineAction::kVersion:
      return Answer(VersionText());
    case CommandLineAction::kRefuse:
      SayLine(line.refusal);
      return kExitBadSetting;
  }
  return std::nullopt;
}

int SettingsAndRun(const std::string& image) {
  const FrontEndSettings<NoOwnSettings>& native = NativeSettings();
  const auto outcome = ParseSettings(RotdemoVariables(environ), native);
  for (SettingWarning warning : outcome.warnings) {
    warning.variable = ShownText(warning.variable);  // a name from anyone's environment
    SayLine("warning: " + WarningLine(warning, native.naming));
  }
  if (!outcome.settings) {
    SayLine(RefusalLine(*outcome.refusal, native.naming));
    return kExitBadSetting;
  }
  return Run(*outcome.settings, image);
}

}  // namespace

int main(int argc, char** argv) {
  InstallStopHandlers();  // first: a stop at any moment of the run ends it with its code
  IgnoreWriteSignals();
  try {
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const CommandLine line = ReadCommandLine(arguments);
    if (const std::optional<int> answered = AnswerCommandLine(line)) return *answered;
    return SettingsAndRun(line.picture);
  } catch (const std::bad_alloc&) {
    // Before the machine exists, or while its dump is made: there is no dump to write then.
    std::fprintf(stderr, "rotdemo: %s\n", kOutOfMemoryMessage);
    return kExitOutOfMemory;
  }
}
