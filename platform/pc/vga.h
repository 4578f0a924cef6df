// The VGA registers that the program uses.
//
//   3C6h  DAC pixel mask (read/write)
//   3C7h  DAC read index (write); DAC state (read)
//   3C8h  DAC write index (read/write)
//   3C9h  DAC data: red, green, blue of the current register, 6 bits each, then the next register
//   3D4h  CRT controller index; 3D5h CRT controller data (0Eh/0Fh cursor location high/low)
//   3DAh  input status 1: bit 3 set during the vertical retrace
#pragma once

#include <array>
#include <cstdint>

struct DacColour {
  uint8_t red = 0;  // 6-bit values, 0 to 63
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

using DacPalette = std::array<DacColour, 256>;

// The one rule that turns a 6-bit DAC value into an 8-bit colour component, for the window, the
// captures and the text screen alike.
constexpr uint8_t Dac6To8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

class Vga {
 public:
  Vga();

  uint8_t ReadPort(uint16_t port, bool inRetrace);
  void WritePort(uint16_t port, uint8_t value);

  const DacPalette& palette() const { return dac_; }
  void SetPaletteEntry(uint8_t index, DacColour colour);  // for the BIOS mode set
  uint8_t pixelMask() const { return pixelMask_; }
  uint16_t CursorLocation() const;  // CRT controller registers 0Eh:0Fh, a cell index
  uint8_t CrtcRegister(uint8_t index) const { return crtc_[index]; }

 private:
  void WriteDacData(uint8_t value);

  DacPalette dac_{};
  uint8_t pixelMask_ = 0xFF;
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  uint8_t writeComponent_ = 0;  // 0 red, 1 green, 2 blue of the register being written
  uint8_t readComponent_ = 0;
  DacColour writeLatch_{};
  bool lastAccessWasRead_ = false;
  uint8_t crtcIndex_ = 0;
  std::array<uint8_t, 256> crtc_{};
};
