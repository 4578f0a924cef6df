// The emulated DOS's files: a host folder serves as the root and current directory of drive C:.
// DOS names (backslash-separated, matched in their folder without regard to case) are mapped
// onto host paths inside that folder, and host failures become the DOS error codes a DOS
// program would see (see docs/pcx.md).
//
// A file may also be held in memory (a DiskFile): it lies in the root folder, read only, and is
// found by its name before any host file of that name.
//
// Handles 0 to 4 belong to the standard devices, as under DOS; files get 5 to 19, so at most
// 15 files are open at once (FILES=20).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// DOS error codes that the file system gives.
constexpr uint8_t kDosFileNotFound = 2;
constexpr uint8_t kDosPathNotFound = 3;
constexpr uint8_t kDosTooManyOpenFiles = 4;
constexpr uint8_t kDosAccessDenied = 5;
constexpr uint8_t kDosInvalidHandle = 6;
constexpr uint8_t kDosInvalidAccessCode = 12;
constexpr uint8_t kDosReadFault = 161;  // the runtime's code for a device read fault

constexpr int16_t kFirstFileHandle = 5;
constexpr int16_t kHandleLimit = 20;

// The DOS error code that an open gives for the host's errno.
uint8_t DosErrorForHostOpenError(int hostError);

// The host path that a DOS name stands for, with currentDirectory as drive C:'s current
// directory, as every open finds it (each name matched in its folder without regard to case:
// the exact spelling first, else the first match in name order); or a DOS error code (2 or 3)
// when it stands for nothing that exists. The host uses it too, to know which file is the
// program's picture.
uint8_t ResolveDosName(const std::filesystem::path& currentDirectory, const std::string& dosName,
                       std::filesystem::path& hostPath);

// A file of the root folder held in memory, so that the host can lend the program a file without
// writing into the folder (the picture of rotdemo --picture): name is its DOS name, matched
// without regard to case.
struct DiskFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

class DosFileSystem {
 public:
  explicit DosFileSystem(std::filesystem::path currentDirectory,
                         std::vector<DiskFile> memoryFiles = {});
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // Opens an existing file (never creates one) with a DOS access mode: 0 read only, 1 write
  // only, 2 read and write. DOS error code 0 on success; the handle is set then.
  uint8_t Open(const std::string& dosName, uint8_t accessMode, int16_t& handle);
  // Reads up to count bytes from the file position on; returns how many were read (fewer at
  // the end of the file), or sets error to a DOS error code.
  uint32_t Read(int16_t handle, uint8_t* destination, uint32_t count, uint8_t& error);
  uint8_t Size(int16_t handle, uint32_t& size);
  uint8_t Position(int16_t handle, uint32_t& position);
  uint8_t Close(int16_t handle);

  int OpenCount() const;

 private:
  struct OpenFile;
  const DiskFile* MemoryFile(const std::string& dosName) const;
  int16_t FreeHandle() const;

  std::filesystem::path currentDirectory_;
  std::vector<DiskFile> memoryFiles_;
  std::map<int16_t, std::unique_ptr<OpenFile>> open_;
};
