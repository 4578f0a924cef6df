#include "image/file_open.h"

void AddDefaultExtension(Text& name, const Text& extension) {
  (void)name;
  (void)extension;
}
uint8_t OpenWithDefaultExtension(DosFile& file, uint8_t mode, Text& name, const Text& extension) {
  (void)file;
  (void)mode;
  (void)name;
  (void)extension;
  return 0;
}
void CheckFileResult(uint8_t code, const Text& context, const Text& name) {
  (void)code;
  (void)context;
  (void)name;
}
Text DosErrorText(uint8_t code) {
  (void)code;
  return {};
}
