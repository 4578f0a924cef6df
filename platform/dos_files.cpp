#include "platform/dos_files.h"

uint8_t GetFileMode() { return 2; }
void SetFileMode(uint8_t mode) { (void)mode; }
void SetIoChecks(bool on) { (void)on; }
bool IoChecks() { return true; }
uint16_t IoResult() { return 0; }
void OpenFile(DosFile& file, const Text& name, uint16_t recordSize) {
  (void)file;
  (void)name;
  (void)recordSize;
}
void BlockRead(DosFile& file, FarPtr buffer, uint16_t count) {
  (void)file;
  (void)buffer;
  (void)count;
}
int32_t FileSize(DosFile& file) {
  (void)file;
  return 0;
}
int32_t FilePos(DosFile& file) {
  (void)file;
  return 0;
}
void CloseFile(DosFile& file) { (void)file; }
