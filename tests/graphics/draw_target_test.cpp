// The draw target, clearing an area, presenting the draw target in step with the vertical
// retrace, and the two video modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/graphics.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/clock.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kAreaBytes = 64000;

// A pattern in which every 32-bit word differs from its neighbours, so that a shifted or
// partial copy shows.
void Paint(FarPtr area, uint32_t length, uint8_t seed) {
  uint8_t* bytes = MemoryAt(area, length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 251 + seed);
}

std::vector<uint8_t> Bytes(FarPtr area, uint32_t length) {
  const uint8_t* bytes = MemoryAt(area, length);
  return std::vector<uint8_t>(bytes, bytes + length);
}

class DrawTargetTest : public ::testing::Test {
 protected:
  DrawTargetTest() { InitGraphics(); }
  TestMachine pc_;
};

TEST_F(DrawTargetTest, StartUpMakesTheScreenTheDrawTarget) {
  SetDrawTarget(FarPtr{0x2000, 0});
  InitGraphics();
  EXPECT_EQ(DrawTarget, (FarPtr{0xA000, 0}));
}

// Whatever its offset, a draw target in segment A000h is the screen: nothing is copied.
TEST_F(DrawTargetTest, PresentingADrawTargetInTheScreenSegmentCopiesNothing) {
  for (uint16_t offset : {uint16_t{0x0000}, uint16_t{0x0004}, uint16_t{0x0100}}) {
    Paint(kGraphicsScreen, kGraphicsScreenBytes + 0x100, 7);
    const std::vector<uint8_t> before = Bytes(kGraphicsScreen, kGraphicsScreenBytes + 0x100);
    SetDrawTarget(FarPtr{kGraphicsScreenSegment, offset});
    PresentTarget();
    EXPECT_TRUE(Bytes(kGraphicsScreen, kGraphicsScreenBytes + 0x100) == before) << offset;
  }
}

TEST_F(DrawTargetTest, PresentingAnotherAreaCopiesExactlyItsBytesToTheScreen) {
  const FarPtr area = GetMem(kAreaBytes);
  Paint(area, kAreaBytes, 1);
  Paint(kGraphicsScreen, kGraphicsScreenBytes + 16, 99);
  const uint8_t afterScreen = PeekByte(FarPtr{kGraphicsScreenSegment, 64000});
  SetDrawTarget(area);
  PresentTarget();
  EXPECT_TRUE(Bytes(kGraphicsScreen, kGraphicsScreenBytes) == Bytes(area, kAreaBytes));
  EXPECT_EQ(PeekByte(FarPtr{kGraphicsScreenSegment, 64000}), afterScreen);
}

// The area given is cleared, not the draw target, and not one byte on either side of it.
TEST_F(DrawTargetTest, ClearBufferFillsExactlyTheAreaGiven) {
  const FarPtr block = GetMem(kAreaBytes + 32);
  const FarPtr area = block.Plus(16);
  for (uint8_t colour : {uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0xFF}}) {
    Paint(block, kAreaBytes + 32, 3);
    Paint(kGraphicsScreen, kGraphicsScreenBytes, 5);
    const std::vector<uint8_t> screen = Bytes(kGraphicsScreen, kGraphicsScreenBytes);
    const uint8_t before = PeekByte(block.Plus(15));
    const uint8_t after = PeekByte(area.Plus(static_cast<uint16_t>(kAreaBytes)));
    ClearBuffer(area, colour);
    EXPECT_TRUE(Bytes(area, kAreaBytes) == std::vector<uint8_t>(kAreaBytes, colour)) << +colour;
    EXPECT_EQ(PeekByte(block.Plus(15)), before) << +colour;
    EXPECT_EQ(PeekByte(area.Plus(static_cast<uint16_t>(kAreaBytes))), after) << +colour;
    EXPECT_TRUE(Bytes(kGraphicsScreen, kGraphicsScreenBytes) == screen) << "the draw target";
  }
}

TEST_F(DrawTargetTest, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  Machine& machine = pc_.machine();
  WaitRetrace();  // from outside a retrace: the next one
  EXPECT_EQ(machine.Retraces(), 1u);
  EXPECT_EQ(machine.clock().NowNs(), RetraceStartNs(1));
  WaitRetrace();  // called during retrace 1: it is let pass
  EXPECT_EQ(machine.Retraces(), 2u);
  EXPECT_EQ(machine.clock().NowNs(), RetraceStartNs(2));
}

TEST_F(DrawTargetTest, ModeSetsClearTheScreenAndLeaveTheDrawTarget) {
  struct Case {
    void (*set)();
    uint16_t mode;
  };
  const Case cases[] = {{SetGraphicsMode, 0x13}, {SetTextMode, 0x03}, {SetGraphicsMode, 0x13}};
  const FarPtr area{0x2000, 0};
  SetDrawTarget(area);
  for (const Case& c : cases) {
    PokeByte(kGraphicsScreen.Plus(321), 0x77);
    PokeByte(kTextScreen, 'X');
    c.set();
    EXPECT_EQ(pc_.machine().videoBios().CurrentMode(), c.mode);
    EXPECT_EQ(DrawTarget, area) << c.mode;
    if (c.mode == 0x13) {
      EXPECT_EQ(PeekByte(kGraphicsScreen.Plus(321)), 0) << "screen cleared";
    } else {
      EXPECT_EQ(PeekByte(kTextScreen), ' ') << "screen cleared";
    }
  }
}

}  // namespace
