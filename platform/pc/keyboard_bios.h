// INT 16h, the keyboard BIOS, on the BIOS data area's ring of keystroke words (character code
// in the low byte, scan code in the high byte), head and tail at 0040h:001Ah/001Ch.
//
//   AH=00h  wait for a keystroke and remove it: AL character code, AH scan code
//   AH=01h  zero flag clear when a keystroke waits (AX = that keystroke, left queued), set if not
//   other   registers left as they were
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class Machine;
struct Registers;

// 16 words of ring; one always stays free to tell full from empty.
constexpr int kKeyboardBufferCapacity = 15;

class KeyboardBios {
 public:
  explicit KeyboardBios(Machine& machine);

  // Puts head and tail at the start of the empty ring.
  void Reset();
  void Interrupt(Registers& regs);

  // The keyboard interrupt's part: appends a keystroke. False, and the keystroke lost, when the
  // ring is full.
  bool Type(uint8_t characterCode, uint8_t scanCode);
  // The keystrokes waiting, oldest first, as (character code, scan code).
  std::vector<std::pair<uint8_t, uint8_t>> Waiting() const;

 private:
  Machine& machine_;
};
