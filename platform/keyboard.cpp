// The keyboard unit: INT 16h AH=01h and AH=00h.
#include "platform/keyboard.h"

#include "platform/pc.h"
#include "platform/registers.h"

bool KeyWaiting() {
  Registers regs;
  regs.SetAh(0x01);
  Intr(kKeyboardBiosInterrupt, regs);
  return !regs.ZeroFlag();
}

uint8_t ReadKey() {
  Registers regs;
  regs.SetAh(0x00);
  Intr(kKeyboardBiosInterrupt, regs);
  if (regs.Al() != 0) return regs.Al();
  return static_cast<uint8_t>(regs.Ah() | 0x80);
}
