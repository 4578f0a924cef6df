/*
 * Refuses every file operation without touching the host: opening gives DOS error 2 (file not
 * found), using a handle gives 6 (invalid handle).
 */
#include "platform/dos_file_system.h"

struct DosFileSystem::OpenFile {};

DosFileSystem::DosFileSystem(std::filesystem::path currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {}
// Defined where OpenFile is complete, as the map's unique_ptrs need to delete it.
DosFileSystem::~DosFileSystem() = default;
uint8_t DosFileSystem::Open(const std::string& dosName, uint8_t accessMode, int16_t& handle) {
  (void)dosName;
  (void)accessMode;
  handle = -1;
  return 2;
}
uint32_t DosFileSystem::Read(int16_t handle, uint8_t* destination, uint32_t count,
                             uint8_t& error) {
  (void)handle;
  (void)destination;
  (void)count;
  // A count of 0 alone could mean end of file, so BlockRead tests error first.
  error = 6;
  return 0;
}
uint8_t DosFileSystem::Size(int16_t handle, uint32_t& size) {
  (void)handle;
  size = 0;
  return 6;
}
uint8_t DosFileSystem::Position(int16_t handle, uint32_t& position) {
  (void)handle;
  position = 0;
  return 6;
}
uint8_t DosFileSystem::Close(int16_t handle) {
  (void)handle;
  return 6;
}
int DosFileSystem::OpenCount() const { return 0; }
