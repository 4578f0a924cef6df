// The native program's own command line: the emulated program takes none, so the host answers
// --help (-h) and --version itself, takes --picture IMAGE (the demo on that image) and
// --convert IMAGE OUT.pcx (the image made a picture, written), and refuses anything else; with
// no argument, the demo runs.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class CommandLineAction { kRun, kHelp, kVersion, kConvert, kRefuse };

struct CommandLine {
  CommandLineAction action = CommandLineAction::kRun;
  std::string refusal;  // for kRefuse: the one line that names the argument
  std::string picture;  // kRun: the image to run the demo on (empty: the folder's picture);
                        // kConvert: the image to convert
  std::string output;   // kConvert: the PCX file to write
};

// The arguments after the program's name. --picture IMAGE (or --picture=IMAGE) and --convert
// IMAGE OUT.pcx each take their own arguments and go with no other option but --help and
// --version; any other argument refuses the whole line, named as QuotedValue shows it; --help
// wins over --version, and both over the rest; "--" ends the options (as POSIX's utility
// guidelines have it), and any argument after it is refused as an operand.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments);

// "rotdemo VERSION" and a line end.
std::string VersionText();

// The usage: what the program is and reads (and where its installed picture is, when it is an
// installed one), the settings with their values and defaults (the settings' own table), the
// keys, the exit codes (their table) and where the manual is.
std::string HelpText(const std::optional<std::filesystem::path>& installedPictureFolder);
