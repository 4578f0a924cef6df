// INT 16h, the keyboard BIOS, on the BIOS data area's ring of keystroke words (character code
// in the low byte, scan code in the high byte), head and tail at 0040h:001Ah/001Ch.
//
//   AH=00h  wait for a keystroke and remove it: AL character code, AH scan code
//   AH=01h  zero flag clear when a keystroke waits (AX = that keystroke, left queued), set if not
//   other   registers left as they were
//
// These are the functions of the 84-key keyboard. As an AT BIOS for the enhanced keyboard
// does, they drop from the ring the keystrokes that only its functions 10h/11h give (F11, F12
// and the other scan codes above 84h), and give the grey keys' E0h codes as the 84-key ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Memory;
struct Registers;

// Whether a keystroke is one that only the enhanced keyboard's functions 10h/11h give, which
// these functions drop: a key a program reading them can never see.
bool OnlyEnhancedFunctionsGive(uint8_t characterCode, uint8_t scanCode);

// 16 words of ring; one always stays free to tell full from empty.
constexpr int kKeyboardBufferCapacity = 15;

class KeyboardBios {
 public:
  // The ring lives in memory's BIOS data area; a wait for a keystroke idles with
  // idleToNextRetrace until one comes.
  KeyboardBios(Memory& memory, std::function<void()> idleToNextRetrace);

  // Puts head and tail at the start of the empty ring.
  void Reset();
  void Interrupt(Registers& regs);

  // The keyboard interrupt's part: appends a keystroke. False, and the keystroke lost, when the
  // ring is full.
  bool Type(uint8_t characterCode, uint8_t scanCode);
  // The keystrokes waiting, oldest first, as (character code, scan code).
  std::vector<std::pair<uint8_t, uint8_t>> Waiting() const;

 private:
  // The oldest keystroke that functions 00h and 01h give, after removing the enhanced
  // keyboard's own ones before it; nothing when none waits.
  std::optional<uint16_t> OldestOldKeystroke();
  void Remove();  // the oldest keystroke

  Memory& memory_;
  std::function<void()> idleToNextRetrace_;
};
