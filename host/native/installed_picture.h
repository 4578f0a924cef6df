// Where an installed rotdemo keeps its picture, for the line that tells a person who ran it in
// another folder where to run it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The picture the program opens, by the name it gives (matched without regard to case).
constexpr const char* kPictureFileName = "Quenabel.pcx";

// The installed data folder that goes with the program file at programFile (the folder layout of
// the installation, relative to the program, is fixed when rotdemo is built).
std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFile);

// The data folder of the program at programFile when it holds the picture (an installed
// rotdemo); nothing otherwise.
std::optional<std::filesystem::path> InstalledPictureFolder(
    const std::filesystem::path& programFile);

// The hint after a run that ended because Quenabel.pcx was not found (exit code 2): where the
// installed picture is and how to run there. Nothing for other exit codes, nor when the program
// is not an installed one (no picture in its data folder). A path with a control character is
// shown escaped (ShownText), without the command.
std::optional<std::string> InstalledPictureHint(int exitCode,
                                                const std::filesystem::path& programFile);

// The line after a run that ended because Quenabel.pcx was not found (exit code 2): where the
// source checkout that the program was built in keeps its picture (assets/) and the command that
// runs there, when the program lies in one; and always how to run it on any image (--picture).
// Nothing for other exit codes. An installed program's hint comes after it.
std::optional<std::string> MissingPictureAdvice(int exitCode,
                                                const std::filesystem::path& programFile);

// The assets/ folder of the source checkout that holds the program at programFile (a folder at
// most four levels above it with CMakeLists.txt and assets/Quenabel.pcx), or nothing.
std::optional<std::filesystem::path> SourcePictureFolder(const std::filesystem::path& programFile);

// This process's own program file, symbolic links resolved; empty when it cannot be known.
std::filesystem::path RunningProgramFile();
