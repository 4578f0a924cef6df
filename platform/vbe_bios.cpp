/*
 * Supplies a one-entry default mode list: mode 13h, 320 by 200 at 8 bits per pixel.
 */
#include "platform/vbe_bios.h"

#include "platform/machine.h"
#include "platform/registers.h"

std::vector<VbeModeEntry> DefaultVbeModes() { return {{0x13, 320, 200, 8, true, false}}; }
void InstallVbeBios(Machine& machine) { (void)machine; }
void VbeBiosCall(Machine& machine, Registers& regs) {
  (void)machine;
  (void)regs;
}
