// The VGA registers the program touches.
//
//   3C6h  DAC pixel mask, read/write (kept for the display; the DAC itself is not masked)
//   3C7h  write: DAC read index, restarts the read cycle at red; read: DAC state (03h after a
//         read index was set, 00h after a write index)
//   3C8h  DAC write index, read/write; writing restarts the write cycle at red
//   3C9h  DAC data: red, green, blue in turn, 6 bits (the top two bits of a write are dropped);
//         after blue the index moves to the next register (wrapping 255 -> 0). A write takes
//         effect when its blue arrives.
//   3D4h  CRT controller index; 3D5h the indexed CRT controller register
//   3DAh  input status 1: bit 3 set in the vertical retrace (the machine supplies the timing)
//   other ports read FFh and ignore writes
#include "platform/pc/vga.h"

#include "platform/pc_map.h"
#include "platform/registers.h"

namespace {

constexpr uint8_t kDacStateReading = 0x03;
constexpr uint8_t kDacStateWriting = 0x00;
constexpr uint8_t kSixBits = 0x3F;

uint8_t Component(const DacColour& colour, uint8_t component) {
  switch (component) {
    case 0:
      return colour.red;
    case 1:
      return colour.green;
    default:
      return colour.blue;
  }
}

}  // namespace

Vga::Vga() = default;

uint8_t Vga::ReadPort(uint16_t port, bool inRetrace) {
  switch (port) {
    case kDacPixelMask:
      return pixelMask_;
    case kDacReadIndex:
      return lastAccessWasRead_ ? kDacStateReading : kDacStateWriting;
    case kDacWriteIndex:
      return writeIndex_;
    case kDacData: {
      uint8_t value = Component(dac_[readIndex_], readComponent_);
      if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readIndex_;
      }
      return value;
    }
    case kCrtcIndex:
      return crtcIndex_;
    case kCrtcData:
      return crtc_[crtcIndex_];
    case kInputStatus1:
      return inRetrace ? kVerticalRetraceBit : 0;
    default:
      return 0xFF;
  }
}

void Vga::WritePort(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacPixelMask:
      pixelMask_ = value;
      break;
    case kDacReadIndex:
      readIndex_ = value;
      readComponent_ = 0;
      lastAccessWasRead_ = true;
      break;
    case kDacWriteIndex:
      writeIndex_ = value;
      writeComponent_ = 0;
      lastAccessWasRead_ = false;
      break;
    case kDacData:
      WriteDacData(value);
      break;
    case kCrtcIndex:
      crtcIndex_ = value;
      break;
    case kCrtcData:
      crtc_[crtcIndex_] = value;
      break;
    default:
      break;
  }
}

void Vga::WriteDacData(uint8_t value) {
  uint8_t sixBits = value & kSixBits;
  switch (writeComponent_) {
    case 0:
      writeLatch_.red = sixBits;
      break;
    case 1:
      writeLatch_.green = sixBits;
      break;
    default:
      writeLatch_.blue = sixBits;
      dac_[writeIndex_] = writeLatch_;
      ++writeIndex_;
      break;
  }
  writeComponent_ = static_cast<uint8_t>((writeComponent_ + 1) % 3);
}

void Vga::SetPaletteEntry(uint8_t index, DacColour colour) {
  dac_[index] = DacColour{static_cast<uint8_t>(colour.red & kSixBits),
                          static_cast<uint8_t>(colour.green & kSixBits),
                          static_cast<uint8_t>(colour.blue & kSixBits)};
}

uint16_t Vga::CursorLocation() const {
  return MakeWord(crtc_[kCrtcCursorLocationHigh], crtc_[kCrtcCursorLocationLow]);
}
