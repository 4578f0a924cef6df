/*
 * Reads an image file into memory and turns it into the program's picture, either as a file for
 * the emulated disk or as one written to the host. PictureForDisk and ConvertPicture both start
 * from ReadImageFile, which checks kind and size before reading. A failed step puts its reason in
 * the caller's error string and returns early, so the later steps are not run.
 */
#include "host/native/picture_option.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>

#include "host/core/exit_codes.h"
#include "host/core/picture_import.h"
#include "host/core/shown_value.h"
#include "host/native/installed_picture.h"
#include "host/outputs/output_files.h"

namespace {

std::string Named(const std::filesystem::path& image) {
  return "the image " + ShownText(image.string());
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadImageFile(const std::filesystem::path& image,
                                                  std::string& error) {
  std::error_code failure;
  const std::filesystem::file_status status = std::filesystem::status(image, failure);
  if (failure) {
    error = "cannot read " + Named(image) + ": " + failure.message();
    return std::nullopt;
  }
  // status follows symbolic links, so a link to a regular file passes, while a folder or a FIFO is
  // turned away before the open, which on a FIFO could block.
  if (!std::filesystem::is_regular_file(status)) {
    error = Named(image) + " is not a file";
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(image, failure);
  // The limit itself is allowed: 256u << 20 is 268435456 bytes, so refusal starts at 268435457,
  // before the buffer is allocated.
  if (!failure && size > kLargestImageFile) {
    error = Named(image) + " is larger than 256 MiB";
    return std::nullopt;
  }
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> bytes(failure ? 0 : static_cast<std::size_t>(size));
  errno = 0;
  if (!in ||
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + Named(image) + ": " +
            (errno != 0 ? std::strerror(errno) : "the read did not complete");
    return std::nullopt;
  }
  return bytes;
}

std::optional<DiskFile> PictureForDisk(const std::filesystem::path& image, std::string& error) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(image, error);
  if (!bytes) return std::nullopt;
  std::string reason;
  std::optional<ImportedPicture> picture = ImportPicture(*bytes, reason);
  if (!picture) {
    error = "cannot run on " + Named(image) + ": " + reason;
    return std::nullopt;
  }
  return DiskFile{kPictureFileName, std::move(picture->pcx)};
}

int ConvertPicture(const std::filesystem::path& image, const std::filesystem::path& output,
                   std::string& error) {
  const std::optional<std::vector<uint8_t>> bytes = ReadImageFile(image, error);
  if (!bytes) return kExitBadSetting;
  std::vector<uint8_t> picture;
  if (ProgramTakesPcx(*bytes)) {
    picture = *bytes;  // already the program's picture: copied as it is
  } else {
    std::string reason;
    const std::optional<RgbaImage> decoded = DecodeImage(*bytes, reason);
    if (!decoded) {
      error = "cannot convert " + Named(image) + ": " + reason;
      return kExitBadSetting;
    }
    picture = PictureFromImage(*decoded);
  }
  OutputTarget target;
  // The output is prepared only once the picture is complete in memory, so an image that cannot be
  // read or decoded returns before this call.
  if (const auto refusal =
          PreparePictureFile(output, ReservedFiles{image, std::nullopt, {}, {}}, target)) {
    error = refusal->message;
    return refusal->exitCode;
  }
  // The view borrows picture's bytes without a copy, so picture must stay unchanged until
  // WriteOutput returns.
  const std::string_view written(reinterpret_cast<const char*>(picture.data()), picture.size());
  return WriteOutput(target, "the picture", written, error) ? kExitNormal : kExitCannotWrite;
}
