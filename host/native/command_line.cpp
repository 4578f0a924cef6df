/*
 * Reads the arguments into one CommandLine and builds the version and help texts as strings;
 * nothing is printed or opened here. ReadCommandLine goes through the arguments once, left to
 * right, and returns at the first one it cannot take, so a refusal wins even over an earlier
 * --help. The settings and exit codes in the help come from the tables behind SettingRows,
 * NativeSettings and ExitCodeRows, and Wrapped lays them out, so the help follows those tables.
 */
#include "host/native/command_line.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "host/core/shown_value.h"
#include "host/native/native_settings.h"
#include "platform/pc/dos_file_system.h"
#include "platform/text.h"

#ifndef ROTDEMO_VERSION
// Stands in when the build defines no version: --version then prints "rotdemo unknown".
#define ROTDEMO_VERSION "unknown"
#endif

namespace {

constexpr std::size_t kWidth = 79;

// text from column indent on, in lines of at most kWidth columns (a longer word stands alone),
// each line after the first indented by indent spaces.
std::string Wrapped(std::string_view text, std::size_t indent) {
  std::string out;
  // The first line's indent is counted but not written: the caller has already filled those
  // columns.
  std::size_t column = indent;
  bool lineEmpty = true;
  std::size_t start = 0;
  // The last word ends at text.size(), which puts start one past it and ends the loop. An empty
  // text passes once, with an empty word, and gives a bare line end.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the space before the word. At column 70 a word of 8 still fits (70 + 1 + 8 = 79),
    // while one of 9 starts a new line. An empty line skips the test, so an overlong word is
    // written whole instead of breaking again and again.
    if (!lineEmpty && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
    start = end + 1;
  }
  return out + "\n";
}

std::string Padded(std::string text, std::size_t width) {
  // A text already wider than width is kept whole, never cut.
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string SettingsPart() {
  std::string part =
      Wrapped("Settings, as environment variables (an empty value counts as not set):", 0);
  // Generic, because the shared rows and the native ones go through it alike; both need Retired(),
  // variable, values and byDefault.
  const auto list = [&part](const auto& row) {
    if (row.Retired()) return;
    part += "  " + std::string(row.variable) + "\n";
    part += "      " +
            Wrapped(std::string(row.values) + " (default: " + std::string(row.byDefault) + ")", 6);
  };
  for (const SettingRow& row : SettingRows()) {
    // Shared settings that the native host does not take are left out of its help.
    if (NativeSettings().Takes(row)) list(row);
  }
  for (const auto& row : NativeSettings().rows) list(row);
  return part;
}

// The codes a person meets first, then the rest of the table.
constexpr int kCommonExitCodes[] = {kExitNormal, kDosFileNotFound, kExitBadSetting,
                                    kExitInterrupted};

bool IsCommonExitCode(int code) {
  return std::find(std::begin(kCommonExitCodes), std::end(kCommonExitCodes), code) !=
         std::end(kCommonExitCodes);
}

std::string ExitCodeLine(const ExitCodeRow& row) {
  // Two spaces and a code padded to 5 make the 7 columns that Wrapped is told of, so continuation
  // lines align under the meaning. A change to one number needs the other changed too.
  return "  " + Padded(std::to_string(row.code), 5) + Wrapped(std::string(row.meaning), 7);
}

std::string ExitCodesPart() {
  std::string part = "Exit codes, the common ones first:\n";
  // The outer loop runs over the codes, not the table, so the lines come in the order of
  // kCommonExitCodes; a code with no row prints nothing.
  for (const int code : kCommonExitCodes) {
    for (const ExitCodeRow& row : ExitCodeRows()) {
      if (row.code == code) part += ExitCodeLine(row);
    }
  }
  part += "  and the rarer ones:\n";
  for (const ExitCodeRow& row : ExitCodeRows()) {
    if (!IsCommonExitCode(row.code)) part += ExitCodeLine(row);
  }
  return part;
}

bool EndsWithPcx(std::string_view name) {
  // More than 4 characters, so that a bare ".pcx" does not count as a name; "a.PCX" does, as case
  // is ignored.
  return name.size() > 4 && EqualsIgnoringCase(name.substr(name.size() - 4), ".pcx");
}

// Builds a fresh CommandLine, so a picture or output read before the refusal is dropped.
CommandLine Refusal(const std::string& what) {
  return {CommandLineAction::kRefuse,
          what + "; rotdemo takes --picture IMAGE or --convert IMAGE OUT.pcx (see rotdemo --help)",
          {},
          {}};
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool asked = false;         // --help or --version
  bool optionsEnded = false;  // after "--", every argument is an operand
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only the first "--" ends the options; a second one is itself an operand and is refused
    // below.
    if (argument == "--" && !optionsEnded) {
      optionsEnded = true;
    } else if (optionsEnded) {
      return Refusal("unexpected argument " + QuotedValue(argument));
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLineAction::kHelp;
      asked = true;
    } else if (argument == "--version") {
      // Keeps an earlier --help; a later --help overwrites kVersion above, so their order makes no
      // difference.
      if (line.action != CommandLineAction::kHelp) line.action = CommandLineAction::kVersion;
      asked = true;
    } else if (argument == "--picture" || argument.starts_with("--picture=") ||
               argument == "--convert") {
      const bool convert = argument == "--convert";
      const std::size_t needs = convert ? 2 : 1;
      const bool joined = argument.starts_with("--picture=");
      // An empty name is refused below, so a non-empty picture means that --picture or --convert
      // was already given, in either form.
      if (!line.picture.empty()) return Refusal("more than one picture");
      // Counts the arguments left after this one. For "--convert a.png" alone, 2 - 0 - 1 = 1 is
      // less than the 2 needed, so it is refused before ++i could run past the end.
      if (!joined && arguments.size() - i - 1 < needs) {
        return Refusal(std::string(argument) +
                       (convert ? " needs an image and the PCX file to write" : " needs an image"));
      }
      // 10 is the length of "--picture=". In the separate form the next argument is taken whatever
      // it looks like, so "--picture --help" names an image called --help.
      line.picture = joined ? std::string(argument.substr(10)) : std::string(arguments[++i]);
      if (convert) line.output = std::string(arguments[++i]);
      if (line.picture.empty()) return Refusal(std::string(argument) + " with an empty name");
      // The picture written is a PCX: a name that says otherwise would mislead whoever opens it.
      if (convert && !EndsWithPcx(line.output) && line.output != "/dev/stdout") {
        return Refusal("--convert writes a PCX file, a name ending in .pcx (or /dev/stdout), not " +
                       QuotedValue(line.output));
      }
      // After --help or --version the action stays as it is, though the picture's arguments are
      // still checked.
      if (!asked) line.action = convert ? CommandLineAction::kConvert : CommandLineAction::kRun;
    } else {
      const bool option = argument.starts_with("-");
      return Refusal(std::string(option ? "unknown option " : "unexpected argument ") +
                     QuotedValue(argument));
    }
  }
  // The names were read only to check them; help and version go back with both empty.
  if (asked) {
    line.picture.clear();
    line.output.clear();
  }
  return line;
}

std::string VersionText() { return std::string("rotdemo ") + ROTDEMO_VERSION + "\n"; }

std::string HelpText(const std::optional<std::filesystem::path>& installedPictureFolder) {
  std::string help =
      "Usage: rotdemo                          the demo on Quenabel.pcx of this folder\n"
      "       rotdemo --picture IMAGE          the demo on any image\n"
      "       rotdemo --convert IMAGE OUT.pcx  the image made a picture, written\n"
      "       rotdemo --help | -h | --version\n\n";
  help += Wrapped(
      "A picture turning on an emulated VGA screen, in three phases that each compute the "
      "rotation their own way (sines for every pixel, tables, tables with the row terms "
      "hoisted), so that their costs can be compared. It runs on a small emulated PC, an "
      "i386DX-33 with an i387DX unless ROTDEMO_CPU says otherwise; the window's title (or the "
      "terminal's status line) names the phase and its frame rate, and such a run ends with what "
      "each phase cost and where its cycles went.",
      0);
  help += "\n";
  std::string reads =
      "It reads Quenabel.pcx from the folder it runs in: run it there. With --picture it runs "
      "on IMAGE instead (PNG, JPEG, GIF, BMP, TGA, PNM or PCX), made a 100 x 100 picture of "
      "256 colours that only the emulated disk holds: nothing is written. --convert writes "
      "that picture to OUT.pcx, for the folder of a later run.";
  help += Wrapped(reads, 0);
  // A line of its own, never broken, so that the folder can be read (and found) whole.
  if (installedPictureFolder) {
    // Added without Wrapped, which could break a folder name at a space.
    help += "This rotdemo's own picture is in " + installedPictureFolder->string() + ".\n";
  }
  help += '\n';
  help += SettingsPart();
  help += '\n';
  help += Wrapped(
      "A retrace is one of the VGA screen's vertical retraces, 70 a second (70.086): "
      "ROTDEMO_KEYS counts them from the start, so 140 is two seconds in. In real timing the "
      "emulated clock follows this host's; in virtual timing time passes only while the "
      "program waits, and as fast as the host can go, so that a run gives the same frames at "
      "the same retraces every time (what the tests and recordings use).",
      0);
  help += '\n';
  help +=
      "Keys:\n"
      "  any key, a click    ends the phase (the third phase's key ends the program)\n"
      "  Alt+Enter           full screen on and off\n"
      "  Ctrl+C, closing     ends the run at once (exit code 130)\n"
      "  Ctrl+Z              in a terminal: suspends the run (fg resumes it)\n\n";
  help += ExitCodesPart();
  help += '\n';
  help += "The manual: man 6 rotdemo.\n";
  return help;
}
