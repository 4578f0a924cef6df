// INT 16h on the BIOS data area's keyboard ring. Head and tail are offsets into segment 0040h;
// the ring's first and past-the-end offsets stand at 0040h:0080h and 0040h:0082h as on a PC.
//
//   AH=00h  wait (idling from retrace to retrace) for a keystroke and remove it: AX = keystroke
//   AH=01h  ZF clear and AX = the oldest keystroke (left queued), or ZF set when none waits
//   other   registers left as they were
#include "platform/pc/keyboard_bios.h"

#include "platform/pc/machine.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

constexpr uint16_t kBdaBufferStart = 0x0080;  // word: first offset of the ring
constexpr uint16_t kBdaBufferEnd = 0x0082;    // word: offset just past the ring

uint16_t NextSlot(uint16_t offset) {
  uint16_t next = static_cast<uint16_t>(offset + 2);
  return next >= kBdaKeyboardEnd ? kBdaKeyboardStart : next;
}

}  // namespace

KeyboardBios::KeyboardBios(Machine& machine) : machine_(machine) {}

void KeyboardBios::Reset() {
  Memory& memory = machine_.memory();
  memory.SetWord(BiosDataLinear(kBdaBufferStart), kBdaKeyboardStart);
  memory.SetWord(BiosDataLinear(kBdaBufferEnd), kBdaKeyboardEnd);
  memory.SetWord(BiosDataLinear(kBdaKeyboardHead), kBdaKeyboardStart);
  memory.SetWord(BiosDataLinear(kBdaKeyboardTail), kBdaKeyboardStart);
}

void KeyboardBios::Interrupt(Registers& regs) {
  Memory& memory = machine_.memory();
  switch (regs.Ah()) {
    case 0x00: {
      while (memory.Word(BiosDataLinear(kBdaKeyboardHead)) ==
             memory.Word(BiosDataLinear(kBdaKeyboardTail))) {
        machine_.IdleToNextRetrace();
      }
      uint16_t head = memory.Word(BiosDataLinear(kBdaKeyboardHead));
      regs.ax = memory.Word(BiosDataLinear(head));
      memory.SetWord(BiosDataLinear(kBdaKeyboardHead), NextSlot(head));
      break;
    }
    case 0x01: {
      uint16_t head = memory.Word(BiosDataLinear(kBdaKeyboardHead));
      if (head == memory.Word(BiosDataLinear(kBdaKeyboardTail))) {
        regs.flags |= kZeroFlag;
      } else {
        regs.flags &= static_cast<uint16_t>(~kZeroFlag);
        regs.ax = memory.Word(BiosDataLinear(head));
      }
      break;
    }
    default:
      break;
  }
}

bool KeyboardBios::Type(uint8_t characterCode, uint8_t scanCode) {
  Memory& memory = machine_.memory();
  uint16_t tail = memory.Word(BiosDataLinear(kBdaKeyboardTail));
  uint16_t next = NextSlot(tail);
  if (next == memory.Word(BiosDataLinear(kBdaKeyboardHead))) return false;  // full: lost
  memory.SetWord(BiosDataLinear(tail), MakeWord(scanCode, characterCode));
  memory.SetWord(BiosDataLinear(kBdaKeyboardTail), next);
  return true;
}

std::vector<std::pair<uint8_t, uint8_t>> KeyboardBios::Waiting() const {
  const Memory& memory = machine_.memory();
  std::vector<std::pair<uint8_t, uint8_t>> keys;
  uint16_t tail = memory.Word(BiosDataLinear(kBdaKeyboardTail));
  for (uint16_t at = memory.Word(BiosDataLinear(kBdaKeyboardHead));
       at != tail && keys.size() < kKeyboardBufferCapacity; at = NextSlot(at)) {
    uint16_t key = memory.Word(BiosDataLinear(at));
    keys.emplace_back(LowByte(key), HighByte(key));
  }
  return keys;
}
