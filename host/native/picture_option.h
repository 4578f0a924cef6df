// rotdemo --picture IMAGE and --convert IMAGE OUT.pcx: the image read from its file and made the
// demonstration's picture (host/core/picture_import.h), lent to the emulated disk as
// Quenabel.pcx, so that nothing is written into the user's folder, or written to OUT.pcx
// through the output files' care (host/outputs/output_files.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/dos_file_system.h"

// Images larger than this are refused before they are read.
constexpr std::uintmax_t kLargestImageFile = 256u << 20;

// The bytes of the image file, or nothing with the reason in error (a line that names it).
std::optional<std::vector<uint8_t>> ReadImageFile(const std::filesystem::path& image,
                                                  std::string& error);

// The picture the program is to find as Quenabel.pcx for rotdemo --picture image, or nothing
// with the line that says why not in error.
std::optional<DiskFile> PictureForDisk(const std::filesystem::path& image, std::string& error);

// rotdemo --convert image output: 0 once output holds the picture, else the exit code, with the
// line that says why in error (64 for an image that cannot be used or a refused output, 74 for
// an output that cannot be written).
int ConvertPicture(const std::filesystem::path& image, const std::filesystem::path& output,
                   std::string& error);
