// Small PCX files and folders built in the tests: a header with named fields, the run-length
// picture data, the marker byte and the palette; and a temporary folder to serve as the DOS
// current directory, with the machine set up as the program sets it up before loading.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "platform/pc/machine.h"

using Bytes = std::vector<uint8_t>;

struct PcxFixture {
  uint8_t manufacturer = 10;
  uint8_t version = 5;
  uint8_t encoding = 1;  // run-length
  uint8_t bitsPerPixel = 8;
  uint16_t xmax = 0;  // last column
  uint16_t ymax = 0;  // last row
  uint8_t nPlanes = 1;
  uint16_t bytesPerLine = 0;  // as the format has it: the width rounded up to even (0: derived)
  Bytes data;                 // the encoded picture data, from byte 128 on
  bool marker = true;         // the 0Ch byte before the palette
  std::array<uint8_t, 768> palette{};

  Bytes Header() const {
    Bytes header(128, 0);
    header[0] = manufacturer;
    header[1] = version;
    header[2] = encoding;
    header[3] = bitsPerPixel;
    PutWord(header, 8, xmax);
    PutWord(header, 10, ymax);
    PutWord(header, 12, 72);  // horizontal dpi
    PutWord(header, 14, 72);  // vertical dpi
    header[65] = nPlanes;
    const uint32_t width = uint32_t{xmax} + 1;
    PutWord(header, 66,
            bytesPerLine != 0 ? bytesPerLine : static_cast<uint16_t>(width + (width & 1)));
    PutWord(header, 68, 1);  // colour palette
    return header;
  }

  Bytes FileBytes() const {
    const Bytes header = Header();
    Bytes bytes(header.size() + data.size() + (marker ? 1 : 0) + palette.size());
    auto at = std::copy(header.begin(), header.end(), bytes.begin());
    at = std::copy(data.begin(), data.end(), at);
    if (marker) *at++ = 0x0C;
    std::copy(palette.begin(), palette.end(), at);
    return bytes;
  }

  static void PutWord(Bytes& bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }
};

// Run-length encodes rows of width pixels, each padded with zeros to encodedWidth: runs of up to
// 63 within a line, and single bytes of C0h or more as runs of one.
inline Bytes EncodeRows(const Bytes& pixels, uint32_t width, uint32_t encodedWidth) {
  Bytes out;
  for (std::size_t rowStart = 0; rowStart + width <= pixels.size(); rowStart += width) {
    Bytes line(pixels.begin() + static_cast<std::ptrdiff_t>(rowStart),
               pixels.begin() + static_cast<std::ptrdiff_t>(rowStart + width));
    line.resize(encodedWidth, 0);
    for (std::size_t i = 0; i < line.size();) {
      std::size_t run = 1;
      while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
      if (run > 1 || line[i] >= 0xC0) {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
      }
      out.push_back(line[i]);
      i += run;
    }
  }
  return out;
}

// A valid picture of width x height with the given pixels (row-major) and palette.
inline PcxFixture PictureFixture(uint16_t width, uint16_t height, const Bytes& pixels) {
  PcxFixture pcx;
  pcx.xmax = static_cast<uint16_t>(width - 1);
  pcx.ymax = static_cast<uint16_t>(height - 1);
  pcx.data = EncodeRows(pixels, width, width + (width & 1u));
  for (std::size_t i = 0; i < pcx.palette.size(); ++i) pcx.palette[i] = static_cast<uint8_t>(i * 7);
  return pcx;
}

// Pixels where neighbours differ, so every picture shows its layout.
inline Bytes PatternPixels(uint32_t width, uint32_t height) {
  Bytes pixels(width * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      pixels[y * width + x] = static_cast<uint8_t>((x * 3 + y * 7) % 251);
  }
  return pixels;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rotdemo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::filesystem::path Write(const std::string& relative, const Bytes& bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::filesystem::path MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

inline Bytes ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A machine whose DOS current directory is folder.
inline MachineConfig InFolder(const std::filesystem::path& folder) {
  MachineConfig config;
  config.currentDirectory = folder;
  return config;
}

// The start-up steps of the units that loading a picture reports through, and the picture's file
// variable closed, as on a freshly started program.
inline void StartLoaderUnits() {
  InitConsole();
  InitReports();
  ImageFile = DosFile{};
}
