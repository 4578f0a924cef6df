/*
 * Keeps in RomFont the ES:BP pointer that the video BIOS returns.
 */
#include "graphics/font.h"

#include "platform/pc.h"

FarPtr RomFont{};

void InitFont() {
  Registers regs;
  regs.ax = 0x1130;
  regs.SetBh(0x03);  // the 8 x 8 font
  Intr(kVideoBiosInterrupt, regs);
  RomFont = FarPtr{regs.es, regs.bp};
}
