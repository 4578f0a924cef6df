/*
 * Handles what the emulated machine asks of its host at each retrace and for each piece of
 * standard output. A retrace runs in a fixed order: interrupt check, capture, scripted keys,
 * display, idle check. The keys go through the machine's keyboard BIOS, which the display then
 * receives too. The run is ended from here by throwing HostStop with an exit code and a message.
 */
#include "host/rotdemo_host.h"

#include <cinttypes>
#include <system_error>

#include "host/exit_codes.h"
#include "host/interrupt_signal.h"
#include "host/png_writer.h"
#include "host/screen_picture.h"
#include "platform/pc.h"
#include "platform/text.h"

bool PrepareRecordFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  // The error code is tested, not the result of create_directories, which is false for a folder
  // that already exists.
  if (!failure && std::filesystem::is_directory(folder, failure)) return true;
  error = "cannot create the capture folder " + folder.string() + ": " +
          (failure ? failure.message() : "a file of that name is in the way");
  return false;
}

std::filesystem::path CaptureFile(const std::filesystem::path& folder, uint64_t retrace) {
  char name[32];
  // Zero padding keeps the names in retrace order when sorted as text, up to 999999.
  std::snprintf(name, sizeof name, "%06" PRIu64 ".png", retrace);
  return folder / name;
}

// The display, the machine and both streams are not owned, so they must outlive the host.
RotdemoHost::RotdemoHost(const Settings& settings, Display& display, Machine& machine,
                         std::FILE* output, std::FILE* errors)
    : keys_(settings.keys),
      recordFolder_(settings.recordFolder),
      display_(display),
      output_(output),
      errors_(errors),
      machine_(machine) {}

void RotdemoHost::TypeStartKeys() { TypeScriptedKeys(0); }

void RotdemoHost::RetraceBegins(uint64_t retrace) {
  // Checked first, so an interrupted retrace writes no capture and types no key.
  if (InterruptRequested()) throw HostStop{kExitInterrupted, "interrupted (Ctrl+C)"};
  const ScreenState screen = ScreenStateOf(machine_);
  Capture(screen);
  TypeScriptedKeys(retrace);
  display_.RetraceBegins(screen, machine_.keyboardBios());
  // Last, so the final retrace is still captured and shown before the run stops.
  StopWhenNothingCanCome(retrace);
}

bool RotdemoHost::WriteStandardOutput(std::string_view dosBytes) {
  const std::string text = HostTextFromDos(dosBytes);
  const bool written = std::fwrite(text.data(), 1, text.size(), output_) == text.size();
  // The flush is called first so that it runs even after a short write; success needs both.
  return std::fflush(output_) == 0 && written;
}

void RotdemoHost::Capture(const ScreenState& screen) {
  if (!recordFolder_ || screen.mode != kGraphicsMode) return;
  std::string error;
  if (!WriteIndexedPng(CaptureFile(*recordFolder_, screen.retrace), kGraphicsWidth, kGraphicsHeight,
                       screen.graphics.data(), screen.palette, error)) {
    throw HostStop{kExitCannotWrite, error};
  }
}

void RotdemoHost::TypeScriptedKeys(uint64_t retrace) {
  // TypeDue gives back the retraces of keys that found the buffer full; each is only warned about,
  // and the run goes on.
  for (const uint64_t lost : keys_.TypeDue(machine_.keyboardBios(), retrace)) {
    std::fprintf(errors_,
                 "rotdemo: warning: the keyboard buffer is full; the key scripted for retrace "
                 "%" PRIu64 " is lost\n",
                 lost);
  }
}

void RotdemoHost::StopWhenNothingCanCome(uint64_t retrace) {
  if (display_.TakesKeys() || !keys_.Finished()) return;
  // Counted from the last scripted key: if that is at retrace 100, the first to stop is 100 +
  // kIdleRetraceLimit.
  if (retrace < keys_.LastRetrace() + kIdleRetraceLimit) return;
  throw HostStop{kExitIdleStop,
                 "stopped at retrace " + std::to_string(retrace) +
                     ": no scripted key is left to type and a headless run has no other "
                     "(give more keys with ROTDEMO_KEYS)"};
}
