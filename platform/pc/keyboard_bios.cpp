// INT 16h on the BIOS data area's keyboard ring. Head and tail are offsets into segment 0040h;
// the ring's first and past-the-end offsets stand at 0040h:0080h and 0040h:0082h as on a PC.
//
//   AH=00h  wait (idling from retrace to retrace) for a keystroke and remove it: AX = keystroke
//   AH=01h  ZF clear and AX = the oldest keystroke (left queued), or ZF set when none waits
//   other   registers left as they were
// Both skip (and remove) the enhanced keyboard's own keystrokes and translate its grey keys.
#include "platform/pc/keyboard_bios.h"

#include <optional>
#include <utility>

#include "platform/pc/memory.h"
#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

constexpr uint16_t kBdaBufferStart = 0x0080;  // word: first offset of the ring
constexpr uint16_t kBdaBufferEnd = 0x0082;    // word: offset just past the ring

uint16_t NextSlot(uint16_t offset) {
  uint16_t next = static_cast<uint16_t>(offset + 2);
  return next >= kBdaKeyboardEnd ? kBdaKeyboardStart : next;
}

constexpr uint8_t kLastOldScanCode = 0x84;  // the 84-key keyboard's codes end at Ctrl+PgUp
constexpr uint8_t kGreyKeyCode = 0xE0;      // character (or scan) code of a grey key
constexpr uint8_t kKeypadSlashCharacter = '/';
constexpr uint8_t kKeypadSlashScan = 0x35;
constexpr uint8_t kKeypadEnterScan = 0x1C;

// A keystroke that only functions 10h and 11h give: F11, F12 and the other codes above 84h.
bool EnhancedOnly(uint16_t keystroke) {
  const uint8_t character = LowByte(keystroke);
  return (character == 0x00 || character == kGreyKeyCode) && HighByte(keystroke) > kLastOldScanCode;
}

// The grey keys as the 84-key keyboard's: the arrows and their block with character code 00h,
// the keypad's Enter and slash with the main keys' scan codes.
uint16_t AsOldKeystroke(uint16_t keystroke) {
  const uint8_t character = LowByte(keystroke);
  const uint8_t scan = HighByte(keystroke);
  if (character == kGreyKeyCode && scan != 0) return MakeWord(scan, 0x00);
  if (scan == kGreyKeyCode) {
    return MakeWord(character == kKeypadSlashCharacter ? kKeypadSlashScan : kKeypadEnterScan,
                    character);
  }
  return keystroke;
}

}  // namespace

bool OnlyEnhancedFunctionsGive(uint8_t characterCode, uint8_t scanCode) {
  return EnhancedOnly(MakeWord(scanCode, characterCode));
}

KeyboardBios::KeyboardBios(Memory& memory, std::function<void()> idleToNextRetrace)
    : memory_(memory), idleToNextRetrace_(std::move(idleToNextRetrace)) {}

void KeyboardBios::Reset() {
  memory_.SetWord(BiosDataLinear(kBdaBufferStart), kBdaKeyboardStart);
  memory_.SetWord(BiosDataLinear(kBdaBufferEnd), kBdaKeyboardEnd);
  memory_.SetWord(BiosDataLinear(kBdaKeyboardHead), kBdaKeyboardStart);
  memory_.SetWord(BiosDataLinear(kBdaKeyboardTail), kBdaKeyboardStart);
}

void KeyboardBios::Interrupt(Registers& regs) {
  switch (regs.Ah()) {
    case 0x00: {
      std::optional<uint16_t> keystroke;
      while (!(keystroke = OldestOldKeystroke())) idleToNextRetrace_();
      regs.ax = AsOldKeystroke(*keystroke);
      Remove();
      break;
    }
    case 0x01:
      if (const std::optional<uint16_t> keystroke = OldestOldKeystroke()) {
        regs.flags &= static_cast<uint16_t>(~kZeroFlag);
        regs.ax = AsOldKeystroke(*keystroke);
      } else {
        regs.flags |= kZeroFlag;
      }
      break;
    default:
      break;
  }
}

std::optional<uint16_t> KeyboardBios::OldestOldKeystroke() {
  while (true) {
    const uint16_t head = memory_.Word(BiosDataLinear(kBdaKeyboardHead));
    if (head == memory_.Word(BiosDataLinear(kBdaKeyboardTail))) return std::nullopt;
    const uint16_t keystroke = memory_.Word(BiosDataLinear(head));
    if (!EnhancedOnly(keystroke)) return keystroke;
    Remove();
  }
}

void KeyboardBios::Remove() {
  const uint16_t head = memory_.Word(BiosDataLinear(kBdaKeyboardHead));
  memory_.SetWord(BiosDataLinear(kBdaKeyboardHead), NextSlot(head));
}

bool KeyboardBios::Type(uint8_t characterCode, uint8_t scanCode) {
  uint16_t tail = memory_.Word(BiosDataLinear(kBdaKeyboardTail));
  uint16_t next = NextSlot(tail);
  if (next == memory_.Word(BiosDataLinear(kBdaKeyboardHead))) return false;  // full: lost
  memory_.SetWord(BiosDataLinear(tail), MakeWord(scanCode, characterCode));
  memory_.SetWord(BiosDataLinear(kBdaKeyboardTail), next);
  return true;
}

std::vector<std::pair<uint8_t, uint8_t>> KeyboardBios::Waiting() const {
  std::vector<std::pair<uint8_t, uint8_t>> keys;
  uint16_t tail = memory_.Word(BiosDataLinear(kBdaKeyboardTail));
  for (uint16_t at = memory_.Word(BiosDataLinear(kBdaKeyboardHead));
       at != tail && keys.size() < kKeyboardBufferCapacity; at = NextSlot(at)) {
    uint16_t key = memory_.Word(BiosDataLinear(at));
    keys.emplace_back(LowByte(key), HighByte(key));
  }
  return keys;
}
