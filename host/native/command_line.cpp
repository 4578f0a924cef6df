#include "host/native/command_line.h"

#include <string>

#include "host/core/exit_codes.h"
#include "host/core/settings.h"
#include "host/native/native_settings.h"

#ifndef ROTDEMO_VERSION
#define ROTDEMO_VERSION "unknown"
#endif

namespace {

constexpr std::size_t kWidth = 79;

// text from column indent on, in lines of at most kWidth columns (a longer word stands alone),
// each line after the first indented by indent spaces.
std::string Wrapped(std::string_view text, std::size_t indent) {
  std::string out;
  std::size_t column = indent;
  bool lineEmpty = true;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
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
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string SettingsPart() {
  std::string part =
      Wrapped("Settings, as environment variables (an empty value counts as not set):", 0);
  const auto list = [&part](const auto& row) {
    if (row.Retired()) return;
    part += "  " + std::string(row.variable) + "\n";
    part += "      " +
            Wrapped(std::string(row.values) + " (default: " + std::string(row.byDefault) + ")", 6);
  };
  for (const SettingRow& row : SettingRows()) {
    if (NativeSettings().Takes(row)) list(row);
  }
  for (const auto& row : NativeSettings().rows) list(row);
  return part;
}

std::string ExitCodesPart() {
  std::string part = "Exit codes:\n";
  for (const ExitCodeRow& row : ExitCodeRows()) {
    part += "  " + Padded(std::to_string(row.code), 5) + Wrapped(std::string(row.meaning), 7);
  }
  return part;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  for (const std::string_view argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      line.action = CommandLineAction::kHelp;
    } else if (argument == "--version") {
      if (line.action != CommandLineAction::kHelp) line.action = CommandLineAction::kVersion;
    } else {
      const bool option = argument.starts_with("-");
      return {CommandLineAction::kRefuse,
              std::string(option ? "unknown option " : "unexpected argument ") + "\"" +
                  std::string(argument) +
                  "\"; rotdemo takes no arguments (rotdemo --help lists its settings)"};
    }
  }
  return line;
}

std::string VersionText() { return std::string("rotdemo ") + ROTDEMO_VERSION + "\n"; }

std::string HelpText(const std::optional<std::filesystem::path>& installedPictureFolder) {
  std::string help = "Usage: rotdemo\n       rotdemo --help | -h | --version\n\n";
  help += Wrapped(
      "A picture turning on an emulated VGA screen, in three phases that each compute the "
      "rotation their own way (sines for every pixel, tables, tables with the row terms "
      "hoisted), so that their costs can be compared. It runs on a small emulated PC, an "
      "i386DX-33 with an i387DX unless ROTDEMO_CPU says otherwise; the window's title names "
      "the phase and its frame rate.",
      0);
  help += "\n";
  std::string reads = "It reads Quenabel.pcx from the folder it runs in: run it there.";
  if (installedPictureFolder) {
    reads += " This rotdemo's own picture is in " + installedPictureFolder->string() + ".";
  }
  help += Wrapped(reads, 0);
  help += '\n';
  help += SettingsPart();
  help += '\n';
  help +=
      "Keys:\n"
      "  any key             ends the phase (the third phase's key ends the program)\n"
      "  Alt+Enter           full screen on and off\n"
      "  Ctrl+C, closing     ends the run at once (exit code 130)\n\n";
  help += ExitCodesPart();
  help += '\n';
  help += "The manual: man 6 rotdemo.\n";
  return help;
}
