#include "image/pcx.h"

void LoadPcx(FarPtr target, uint32_t targetSize, const Text& name) {
  (void)target;
  (void)targetSize;
  (void)name;
}
