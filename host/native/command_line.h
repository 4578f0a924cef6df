// The native program's own command line: the emulated program takes none, so the host answers
// --help (-h) and --version itself and refuses anything else; with no argument, the demo runs.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class CommandLineAction { kRun, kHelp, kVersion, kRefuse };

struct CommandLine {
  CommandLineAction action = CommandLineAction::kRun;
  std::string refusal;  // for kRefuse: the one line that names the argument
};

// The arguments after the program's name. Any argument that is not an option refuses the whole
// line, named as QuotedValue shows it; --help wins over --version; "--" ends the options (as
// POSIX's utility guidelines have it), and any argument after it is refused as an operand.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments);

// "rotdemo VERSION" and a line end.
std::string VersionText();

// The usage: what the program is and reads (and where its installed picture is, when it is an
// installed one), the settings with their values and defaults (the settings' own table), the
// keys, the exit codes (their table) and where the manual is.
std::string HelpText(const std::optional<std::filesystem::path>& installedPictureFolder);
