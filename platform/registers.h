// The register set passed to a software interrupt, as a BIOS call sees it.
#pragma once

#include <cstdint>

constexpr uint16_t kZeroFlag = 0x0040;

// The mask and the shift split a word with no loss: 4F05h gives 05h here and 4Fh from HighByte.
constexpr uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
// Undoes the split, so MakeWord(0x4F, 0x05) is 4F05h.
constexpr uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((uint16_t{high} << 8) | low);
}

// Only the words are stored. The byte accessors compute their halves on each call, so a new ax
// shows at once in Al and Ah.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  uint16_t flags = 0;

  uint8_t Al() const { return LowByte(ax); }
  uint8_t Ah() const { return HighByte(ax); }
  uint8_t Bl() const { return LowByte(bx); }
  uint8_t Bh() const { return HighByte(bx); }
  uint8_t Dl() const { return LowByte(dx); }
  uint8_t Dh() const { return HighByte(dx); }
  // Rebuilds the word around the half that must survive: SetAh(0x01) turns 4F05h into 0105h.
  void SetAh(uint8_t v) { ax = MakeWord(v, Al()); }
  void SetBl(uint8_t v) { bx = MakeWord(Bh(), v); }
  void SetBh(uint8_t v) { bx = MakeWord(v, Bl()); }
  void SetDl(uint8_t v) { dx = MakeWord(Dh(), v); }
  void SetDh(uint8_t v) { dx = MakeWord(v, Dl()); }
  bool ZeroFlag() const { return (flags & kZeroFlag) != 0; }
};
