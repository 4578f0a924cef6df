/*
 * Checks the VGA registers through port reads and writes: the DAC palette with its read and write
 * indexes, the pixel mask, the cursor location in the CRTC, and string output. The DAC takes or
 * gives red, green and blue in turn and then moves to the next register, so the tests set an index
 * first to put that cycle at a known point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/pc.h"
#include "tests/support/test_machine.h"

namespace {

// Three components fill one register, so a longer list runs on into the registers after first.
void WriteDac(uint8_t first, const std::vector<uint8_t>& components) {
  PortOut(kDacWriteIndex, first);
  for (uint8_t c : components) PortOut(kDacData, c);
}

std::vector<uint8_t> ReadDac(uint8_t first, int count) {
  PortOut(kDacReadIndex, first);
  std::vector<uint8_t> components;
  for (int i = 0; i < count; ++i) components.push_back(PortIn(kDacData));
  return components;
}

}  // namespace

TEST(VgaDac, WritesRedGreenBlueAndMovesToTheNextRegister) {
  TestMachine test;
  WriteDac(10, {1, 2, 3, 4, 5, 6});
  const DacPalette& dac = test.machine().vga().palette();
  EXPECT_EQ(dac[10], (DacColour{1, 2, 3}));
  EXPECT_EQ(dac[11], (DacColour{4, 5, 6}));
  EXPECT_EQ(PortIn(kDacWriteIndex), 12);
}

TEST(VgaDac, ReadsBackThroughTheReadIndexWithAutoIncrement) {
  TestMachine test;
  WriteDac(254, {10, 20, 30, 40, 50, 60, 7, 8, 9});  // wraps from 255 to 0
  EXPECT_EQ(ReadDac(254, 9), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 7, 8, 9}));
}

TEST(VgaDac, KeepsOnlySixBitsOfEachWrittenValue) {
  TestMachine test;
  // Only the low six bits count: 0xFF and 0xBF both become 0x3F, and 0x40 becomes 0.
  WriteDac(0, {0xFF, 0x40, 0xBF});
  EXPECT_EQ(ReadDac(0, 3), (std::vector<uint8_t>{0x3F, 0x00, 0x3F}));
}

TEST(VgaDac, WritingAnIndexRestartsTheCycleAtRed) {
  TestMachine test;
  const DacColour before = test.machine().vga().palette()[5];
  // A register changes only when its blue arrives, so the two values are dropped when the next
  // index is written.
  WriteDac(5, {1, 2});  // abandoned after green: register 5 stays as it was
  WriteDac(6, {7, 8, 9});
  EXPECT_EQ(test.machine().vga().palette()[5], before);
  EXPECT_EQ(test.machine().vga().palette()[6], (DacColour{7, 8, 9}));

  PortOut(kDacReadIndex, 6);
  EXPECT_EQ(PortIn(kDacData), 7);
  PortOut(kDacReadIndex, 6);  // restarts the read at red
  EXPECT_EQ(ReadDac(6, 3), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(VgaDac, StateAndPixelMaskReadBack) {
  TestMachine test;
  PortOut(kDacReadIndex, 0);
  // Reading this port gives the DAC's state, not the index: 3 after a read index was set, 0 after
  // a write index.
  EXPECT_EQ(PortIn(kDacReadIndex), 0x03);
  PortOut(kDacWriteIndex, 0);
  EXPECT_EQ(PortIn(kDacReadIndex), 0x00);
  PortOut(kDacPixelMask, 0x0F);
  EXPECT_EQ(PortIn(kDacPixelMask), 0x0F);
  EXPECT_EQ(test.machine().vga().pixelMask(), 0x0F);
}

TEST(VgaCrtc, WordWriteSetsIndexThenRegister) {
  TestMachine test;
  // The low byte of the word goes to the index port and the high byte to the data port after it.
  // The two writes make 0x07D0, which is 2000 or 80 x 25, the cell just past the text screen.
  PortOutWord(kCrtcIndex, MakeWord(0x07, kCrtcCursorLocationHigh));
  PortOutWord(kCrtcIndex, MakeWord(0xD0, kCrtcCursorLocationLow));
  EXPECT_EQ(test.machine().vga().CursorLocation(), 0x07D0);
  EXPECT_EQ(PortIn(kCrtcIndex), kCrtcCursorLocationLow);
  EXPECT_EQ(PortIn(kCrtcData), 0xD0);
}

TEST(VgaPorts, StringOutputFeedsTheDacInOrder) {
  TestMachine test;
  uint8_t* data = MemoryAt(FarPtr{0x2000, 0}, 6);
  const uint8_t bytes[6] = {1, 2, 3, 61, 62, 63};
  std::copy(bytes, bytes + 6, data);
  PortOut(kDacWriteIndex, 100);
  PortOutString(kDacData, FarPtr{0x2000, 0}, 6);
  EXPECT_EQ(test.machine().vga().palette()[100], (DacColour{1, 2, 3}));
  EXPECT_EQ(test.machine().vga().palette()[101], (DacColour{61, 62, 63}));
}
