// The emulated DOS's files: a host folder serves as the current directory of drive C:. DOS
// names (backslash-separated, matched in their folder without regard to case) are mapped onto
// host paths inside that folder, and host failures become the DOS error codes a DOS program
// would see (see docs/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

class DosFileSystem {
 public:
  explicit DosFileSystem(std::filesystem::path currentDirectory);
  ~DosFileSystem();

  // DOS error code 0 on success; the handle is set then.
  uint8_t Open(const std::string& dosName, uint8_t accessMode, int16_t& handle);
  // Reads up to count bytes; returns how many were read, or sets error to a DOS error code.
  uint32_t Read(int16_t handle, uint8_t* destination, uint32_t count, uint8_t& error);
  uint8_t Size(int16_t handle, uint32_t& size);
  uint8_t Position(int16_t handle, uint32_t& position);
  uint8_t Close(int16_t handle);

  int OpenCount() const;

 private:
  struct OpenFile;
  std::filesystem::path currentDirectory_;
  std::map<int16_t, std::unique_ptr<OpenFile>> open_;
};
