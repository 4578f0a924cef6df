#include "host/native/installed_picture.h"

#include <system_error>

#include "platform/pc/dos_file_system.h"

#ifndef ROTDEMO_DATA_FROM_PROGRAM
#define ROTDEMO_DATA_FROM_PROGRAM "../share/games/rotdemo"
#endif

namespace {

constexpr const char* kPictureFile = "Quenabel.pcx";

}  // namespace

std::filesystem::path InstalledDataFolder(const std::filesystem::path& programFile) {
  return (programFile.parent_path() / ROTDEMO_DATA_FROM_PROGRAM).lexically_normal();
}

std::optional<std::filesystem::path> InstalledPictureFolder(
    const std::filesystem::path& programFile) {
  if (programFile.empty()) return std::nullopt;
  const std::filesystem::path folder = InstalledDataFolder(programFile);
  std::error_code error;
  if (!std::filesystem::is_regular_file(folder / kPictureFile, error)) return std::nullopt;
  return folder;
}

std::optional<std::string> InstalledPictureHint(int exitCode,
                                                const std::filesystem::path& programFile) {
  if (exitCode != kDosFileNotFound) return std::nullopt;
  const auto folder = InstalledPictureFolder(programFile);
  if (!folder) return std::nullopt;
  return std::string(kPictureFile) + " is installed in " + folder->string() +
         "; run rotdemo there: cd " + folder->string() + " && " + programFile.string();
}

std::filesystem::path RunningProgramFile() {
  std::error_code error;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : file;
}
