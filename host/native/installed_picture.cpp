/*
 * Finds the demo's picture from the running program's own path and words the advice for a run that
 * ended with kDosFileNotFound. InstalledPictureFolder looks at a fixed place relative to the
 * program, while SourcePictureFolder climbs from the program towards a source checkout. Both
 * advice functions return nothing for other exit codes, and put paths into their commands through
 * ShellWord.
 */
#include "host/native/installed_picture.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "host/core/shown_value.h"
#include "platform/pc/dos_file_system.h"

#ifndef ROTDEMO_DATA_FROM_PROGRAM
#define ROTDEMO_DATA_FROM_PROGRAM "../share/games/rotdemo"
#endif

namespace {

// A word as a POSIX shell reads it back: as it stands when the shell takes all of it literally,
// else in single quotes (a quote within as '\'').
std::string ShellWord(const std::string& text) {
  static constexpr std::string_view kLiteral =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./+,:@%";
  // An empty text needs the quotes too, or the word would vanish from the command.
  if (!text.empty() && text.find_first_not_of(kLiteral) == std::string::npos) return text;
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for control
    // characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFile) {
  // For /usr/games/rotdemo the default gives /usr/share/games/rotdemo; the ".." is resolved in the
  // text alone, without following links.
  return (programFile.parent_path() / ROTDEMO_DATA_FROM_PROGRAM).lexically_normal();
}

std::optional<std::filesystem::path> InstalledPictureFolder(
    const std::filesystem::path& programFile) {
  if (programFile.empty()) return std::nullopt;
  const std::filesystem::path folder = InstalledDataFolder(programFile);
  std::error_code error;
  // The error_code form does not throw: a folder that cannot be read counts as having no picture.
  if (!std::filesystem::is_regular_file(folder / kPictureFileName, error)) return std::nullopt;
  return folder;
}

std::optional<std::string> InstalledPictureHint(int exitCode,
                                                const std::filesystem::path& programFile) {
  if (exitCode != kDosFileNotFound) return std::nullopt;
  const auto folder = InstalledPictureFolder(programFile);
  if (!folder) return std::nullopt;
  const std::string said = std::string(kPictureFileName) + " is installed in ";
  // A path with a control character is shown escaped, and no command is given for it: a
  // terminal would act on the character, and a shell word cannot hold it on one line.
  if (HasControlCharacter(folder->string()) || HasControlCharacter(programFile.string())) {
    return said + ShownText(folder->string()) + "; run rotdemo there";
  }
  return said + folder->string() + "; run rotdemo there: cd " + ShellWord(folder->string()) +
         " && " + ShellWord(programFile.string());
}

std::optional<std::filesystem::path> SourcePictureFolder(const std::filesystem::path& programFile) {
  constexpr int kLevels = 4;  // build/release/host/rotdemo, the deepest the scripts build in
  std::error_code error;
  std::filesystem::path folder = programFile.parent_path();
  for (int level = 0; level < kLevels && !folder.empty(); ++level) {
    // Climbs before looking, so the program's own folder is not tried. From
    // build/release/host/rotdemo the checkout is reached at level 2.
    folder = folder.parent_path();
    if (std::filesystem::is_regular_file(folder / "CMakeLists.txt", error) &&
        std::filesystem::is_regular_file(folder / "assets" / kPictureFileName, error)) {
      return folder / "assets";
    }
    // The root's parent is the root itself, so climbing further would only repeat the test.
    if (folder == folder.root_path()) break;
  }
  return std::nullopt;
}

std::optional<std::string> MissingPictureAdvice(int exitCode,
                                                const std::filesystem::path& programFile) {
  if (exitCode != kDosFileNotFound) return std::nullopt;
  const std::string anyImage = "rotdemo --picture IMAGE runs it on any image (PNG, JPEG, GIF, BMP)";
  const auto assets = programFile.empty() ? std::nullopt : SourcePictureFolder(programFile);
  // An installed picture comes before a checkout's: only the general advice is given then, as
  // InstalledPictureHint names that folder.
  if (!assets || InstalledPictureFolder(programFile)) {
    return std::string("rotdemo reads ") + kPictureFileName + " from the folder it runs in; " +
           anyImage;
  }
  return std::string(kPictureFileName) + " is in the source checkout's " + assets->string() +
         ": cd " + ShellWord(assets->string()) + " && " + ShellWord(programFile.string()) +
         "; or " + anyImage;
}

std::filesystem::path RunningProgramFile() {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  // An empty path means unknown, which InstalledPictureFolder and MissingPictureAdvice test for.
  return error ? std::filesystem::path() : file;
}
