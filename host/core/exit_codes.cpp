#include "host/core/exit_codes.h"

#include <array>

namespace {

struct Meaning {
  int exitCode;
  std::string_view words;
};

// The DOS codes are those the picture's opening can meet; the runtime's, its stops.
constexpr std::array<Meaning, 25> kMeanings{{
    {0, "a normal run, the three phases ended by a key each"},
    {1, "a fatal report of the program"},
    {2, "DOS error, file not found"},
    {3, "DOS error, path not found"},
    {4, "DOS error, too many open files"},
    {5, "DOS error, access denied"},
    {8, "not enough memory at start"},
    {12, "DOS error, invalid file access code"},
    {100, "runtime error, disk read error (a file cut short)"},
    {101, "runtime error, disk write error"},
    {103, "runtime error, file not open"},
    {161, "runtime error, device read fault"},
    {203, "runtime error, heap overflow (an allocation failed)"},
    {204, "runtime error, invalid pointer operation"},
    {kExitBadSetting, "a setting was refused, the program did not start"},
    {kExitNoDisplay, "no display could be opened"},
    {kExitInternalFault, "the emulated PC met a fault it cannot go on from"},
    {kExitOutOfMemory, "the host ran out of memory"},
    {kExitCannotWrite, "a capture or the dump could not be written whole"},
    {kExitDisplayLost, "the display was lost"},
    {kExitIdleStop, "stopped, nothing could happen any more"},
    {ExitCodeOfSignal(1), "ended by SIGHUP"},
    {kExitInterrupted, "ended by Ctrl+C or by closing the window"},
    {ExitCodeOfSignal(3), "ended by SIGQUIT"},
    {ExitCodeOfSignal(15), "ended by SIGTERM"},
}};

}  // namespace

std::string_view ExitCodeMeaning(int exitCode) {
  for (const Meaning& meaning : kMeanings) {
    if (meaning.exitCode == exitCode) return meaning.words;
  }
  return {};
}
