/*
 * Turns an exit code into words for a reader. One constant table serves both functions:
 * ExitCodeRows lends it out whole, and ExitCodeMeaning searches it. A code without a row is
 * described by the range it falls in, or by its bare number, so there is an answer for every int.
 */
#include "host/core/exit_codes.h"

#include <algorithm>
#include <array>
#include <csignal>

#include "platform/dos.h"
#include "platform/pc/dos_file_system.h"

namespace {

// A code needs just one row: the search stops at the first match, so a second row's meaning would
// never be returned.
constexpr std::array kExitCodeRows{
    ExitCodeRow{kExitNormal, "the program ended normally"},
    ExitCodeRow{kExitProgramReport, "the program ended with one of its reports"},
    ExitCodeRow{kDosFileNotFound, "the picture was not found"},
    ExitCodeRow{kDosPathNotFound, "the picture's folder was not found"},
    ExitCodeRow{kDosTooManyOpenFiles, "too many open files to open the picture"},
    ExitCodeRow{kDosAccessDenied, "the picture could not be read (access denied)"},
    ExitCodeRow{kExitLowMemory, "too little free memory at start"},
    ExitCodeRow{kExitBadSetting, "a setting or an argument was refused; the program did not start"},
    ExitCodeRow{kExitNoDisplay, "no display could be opened"},
    ExitCodeRow{kExitInternalFault, "the emulated PC met a fault it cannot go on from"},
    ExitCodeRow{kExitOutOfMemory, "the host ran out of memory"},
    ExitCodeRow{
        kExitCannotWrite,
        "a capture, the recording, the dump, a converted picture or the help could not be written"},
    ExitCodeRow{kExitDisplayLost, "the display was lost"},
    ExitCodeRow{kRunErrorReadPastEnd, "a runtime error: a read past the end of a file"},
    ExitCodeRow{kRunErrorDiskWrite, "a runtime error: standard output could not be written"},
    ExitCodeRow{kExitIdleStop, "stopped: nothing could come any more"},
    ExitCodeRow{ExitCodeOfSignal(SIGHUP), "stopped by SIGHUP"},
    ExitCodeRow{kExitInterrupted, "interrupted (Ctrl+C, or the window closed)"},
    ExitCodeRow{ExitCodeOfSignal(SIGQUIT), "stopped by SIGQUIT"},
    ExitCodeRow{ExitCodeOfSignal(SIGTERM), "stopped by SIGTERM"},
    ExitCodeRow{kDosReadFault, "a runtime error: a device read fault"},
    ExitCodeRow{kRunErrorHeapOverflow, "a runtime error: an allocation failed"},
    ExitCodeRow{kRunErrorInvalidPointer, "a runtime error: a release of a block never allocated"},
};

}  // namespace

// The span points into a constant of static lifetime, so it stays valid for the whole run.
std::span<const ExitCodeRow> ExitCodeRows() { return kExitCodeRows; }

std::string ExitCodeMeaning(int code) {
  const auto row = std::find_if(kExitCodeRows.begin(), kExitCodeRows.end(),
                                [code](const ExitCodeRow& r) { return r.code == code; });
  if (row != kExitCodeRows.end()) return std::string(row->meaning);
  // Tested only after the table, since listed codes lie in this range too: 8 has its own row,
  // while 12 gives "DOS error 12 when the picture was opened".
  if (code > kExitProgramReport && code < kRunErrorReadPastEnd) {
    return "DOS error " + std::to_string(code) + " when the picture was opened";
  }
  // 255 is the largest exit status a POSIX shell sees; 300 falls through to "exit code 300", as a
  // negative number does to its own.
  if (code >= kRunErrorReadPastEnd && code <= 255) return "a runtime error of the program";
  return "exit code " + std::to_string(code);
}
