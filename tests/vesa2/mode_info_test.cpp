// Mode information and the layout derived from it: the unit's bank count, the granularity
// shift, the choice of windows, their positions, and the page table.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/pc.h"
#include "platform/registers.h"
#include "tests/vesa2/vesa_fixture.h"
#include "vesa2/vesa2.h"

namespace {

// Reads from the block that ReadModeInfo fills, so that call has to come first.
uint8_t ModeInfoByte(uint16_t offset) { return PeekByte(ModeInfoBlock.Pointer().Plus(offset)); }

// Mode 101h with the given window attributes. In these tests bit 0 says the window is there, bit 1
// that it can be read and bit 2 that it can be written: 03h is a read window, 05h a write window.
VbeModeEntry Windows(uint8_t a, uint8_t b) {
  VbeModeEntry mode = Mode(0x101, 640, 480, 8);
  mode.winAAttributes = a;
  mode.winBAttributes = b;
  return mode;
}

// imagePages counts the pages beyond the first, so 3 means four pages, of 320 x 200 = 64000 bytes
// each.
VbeModeEntry Pages(uint8_t imagePages) {
  VbeModeEntry mode = Mode(0x150, 320, 200, 8);
  mode.imagePages = imagePages;
  return mode;
}

class ModeInfoTest : public VesaTest {};

TEST_F(ModeInfoTest, NumberOfBanksIsOneMoreThanTheWhole64KbBanks) {
  struct Case {
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel;
    uint8_t banks;
  };
  // 640x480x8 is 307200 bytes, four whole banks of 65536, so 5. 256x256x8 fills exactly one bank
  // and still gives 2. Fifteen bits take two bytes a pixel: 614400 bytes, nine whole banks, 10.
  // The 4-bit and 1-bit modes are expected to give 1 whatever their size.
  const Case cases[] = {
      {320, 200, 8, 1},   {256, 256, 8, 2},   {640, 480, 8, 5},   {1024, 768, 8, 13},
      {640, 480, 15, 10}, {640, 480, 16, 10}, {800, 600, 24, 22}, {800, 600, 4, 1},
      {1024, 768, 4, 1},  {1280, 1024, 1, 1}, {640, 480, 32, 19},
  };
  std::vector<VbeModeEntry> modes;
  for (const Case& c : cases) {
    // The number follows the position in the list, so each case has a mode of its own to ask for.
    modes.push_back(
        Mode(static_cast<uint16_t>(0x200 + modes.size()), c.width, c.height, c.bitsPerPixel));
  }
  Start(VesaConfig(modes));
  for (std::size_t i = 0; i < modes.size(); ++i) {
    ReadModeInfo(modes[i].number);
    EXPECT_EQ(VesaStatus, 0x004F);
    EXPECT_EQ(ModeInfoByte(kModeInfoNumberOfBanks), cases[i].banks)
        << cases[i].width << "x" << cases[i].height << "x" << int{cases[i].bitsPerPixel};
  }
}

TEST_F(ModeInfoTest, ModeInformationCallFailingWithAl4FhPassesTheCheck) {
  // 014Fh is a VBE failure, but the success test looks at AL only: the block keeps what it held.
  VbeModeEntry failing = Mode(0x101, 640, 480, 8);
  failing.infoFails = true;
  Start(VesaConfig({Mode(0x100, 640, 400, 8), failing}));
  // Fills the block with a 400-line mode first. Finding 400 rather than 480 at the end shows that
  // the failed call left the block alone, and the -1 from Run that the program went on.
  ReadModeInfo(0x100);
  EXPECT_EQ(test().Run([] { ReadModeInfo(0x101); }), -1);
  EXPECT_EQ(VesaStatus, 0x014F);
  EXPECT_EQ(PeekWord(ModeInfoBlock.Pointer().Plus(kModeInfoYResolution)), 400);
}

TEST_F(ModeInfoTest, UnansweredModeInformationEndsTheProgramWithTheModeInContext) {
  VbeModeEntry unanswered = Mode(0x101, 640, 480, 8);
  unanswered.infoUnanswered = true;
  Start(VesaConfig({unanswered}));
  // With no answer AX still holds the call's number, 4F01h. Its AL is 01h instead of 4Fh, so the
  // check fails, and 1h is the code in the message.
  ExpectReport([] { ReadModeInfo(0x101); }, "la lecture des informations sur le mode vidéo 101h",
               "Erreur VESA inconnue (1h)");
  EXPECT_EQ(VesaStatus, 0x4F01);
}

TEST_F(ModeInfoTest, GranularityShiftDoublesTheGranularityUpTo64) {
  struct Case {
    uint16_t granularityKb;
    uint8_t shift;
  };
  // The shift is the number of doublings until the granularity is at least 64: 48 goes to 96 in
  // one, 3 goes through 6, 12, 24 and 48 to 96 in five. 128 and 65535 are there already and need
  // none.
  const Case cases[] = {{64, 0}, {32, 1}, {16, 2},  {4, 4},    {1, 6},
                        {48, 1}, {3, 5},  {128, 0}, {65535, 0}};
  std::vector<VbeModeEntry> modes;
  for (const Case& c : cases) {
    VbeModeEntry mode = Mode(static_cast<uint16_t>(0x200 + modes.size()), 640, 480, 8);
    mode.winGranularityKb = c.granularityKb;
    modes.push_back(mode);
  }
  Start(VesaConfig(modes));
  for (std::size_t i = 0; i < modes.size(); ++i) {
    ReadModeInfo(modes[i].number);
    // Values that no case expects, so a variable that ComputeGranularityShift failed to set would
    // show.
    GranularityShift = 99;
    ReadWindowPosition = 7;
    WriteWindowPosition = 8;
    EXPECT_TRUE(ComputeGranularityShift());
    EXPECT_EQ(GranularityShift, cases[i].shift) << cases[i].granularityKb;
    EXPECT_EQ(ReadWindowPosition, 0);
    EXPECT_EQ(WriteWindowPosition, 0);
  }
}

// Doubling zero would not reach 64, so this value has to be refused. The read position is cleared
// even then, while the shift keeps its old 3; PrepareMode turns the false into a report that ends
// the program.
TEST_F(ModeInfoTest, GranularityZeroGivesFalseAndKeepsTheShift) {
  VbeModeEntry mode = Mode(0x101, 640, 480, 8);
  mode.winGranularityKb = 0;
  Start(VesaConfig({mode}));
  ReadModeInfo(0x101);
  GranularityShift = 3;
  ReadWindowPosition = 7;
  EXPECT_FALSE(ComputeGranularityShift());
  EXPECT_EQ(GranularityShift, 3);
  EXPECT_EQ(ReadWindowPosition, 0);
  ExpectReport([] { PrepareMode(0x101); }, "l'initialisation du mode vidéo 101h",
               "Information sur le mode vidéo ou mode vidéo incorrect");
}

TEST_F(ModeInfoTest, ReadAndWriteWindowsAreTheFirstThatAllowIt) {
  struct Case {
    uint8_t a;
    uint8_t b;
    uint8_t read;
    uint8_t write;
  };
  // In order: A does both; A reads and B writes; B reads and A writes; both windows could do both,
  // so A is taken. The last pair lacks bit 0 and is chosen all the same: the choice goes by the
  // read and write bits alone.
  for (const Case& c : {Case{0x07, 0x00, 0, 0}, Case{0x03, 0x05, 0, 1}, Case{0x05, 0x03, 1, 0},
                        Case{0x06, 0x06, 0, 0}}) {
    Start(VesaConfig({Windows(c.a, c.b)}));
    EXPECT_EQ(test().Run([] { PrepareMode(0x101); }), -1);
    EXPECT_EQ(ReadWindow, c.read) << int{c.a} << "/" << int{c.b};
    EXPECT_EQ(WriteWindow, c.write) << int{c.a} << "/" << int{c.b};
  }
}

TEST_F(ModeInfoTest, ModeWithoutAReadableWindowIsRefusedBeforeTheWriteableOne) {
  // Window A is there but can be neither read nor written, and B is absent. Both checks would
  // fail; the report names the readable one, which runs first.
  Start(VesaConfig({Windows(0x01, 0x00)}));
  ExpectReport([] { PrepareMode(0x101); }, "l'initialisation du mode vidéo 101h",
               "Aucune fenêtre lisible");
}

TEST_F(ModeInfoTest, ModeWithoutAWriteableWindowIsRefusedAfterChoosingTheReadOne) {
  Start(VesaConfig({Windows(0x01, 0x03)}));
  ExpectReport([] { PrepareMode(0x101); }, "l'initialisation du mode vidéo 101h",
               "Aucune fenêtre écrisible");
  // B, the one readable window, was already stored when the missing write window ended the
  // program.
  EXPECT_EQ(ReadWindow, 1);
}

TEST_F(ModeInfoTest, WindowPositionsKeepTheirLowEightBits) {
  VbeModeEntry mode = Windows(0x03, 0x05);
  mode.winGranularityKb = 1;
  Start(VesaConfig({mode}, 0x101));
  // Moves both windows through the BIOS call itself (BH 0 sets, BL is the window, DX the
  // position), so that PrepareMode finds positions wider than a byte.
  for (const auto& [window, position] : {std::pair{0, 0x123}, std::pair{1, 0x2FF}}) {
    Registers regs;
    regs.ax = 0x4F05;
    regs.bx = static_cast<uint16_t>(window);
    regs.dx = static_cast<uint16_t>(position);
    Intr(0x10, regs);
    ASSERT_EQ(regs.ax, 0x004F);
  }
  // The full 123h comes back from GetWindowPosition, so the cut to 23h happens when PrepareMode
  // stores it in ReadWindowPosition.
  EXPECT_EQ(GetWindowPosition(0), 0x123);
  EXPECT_EQ(test().Run([] { PrepareMode(0x101); }), -1);
  EXPECT_EQ(ReadWindowPosition, 0x23);
  EXPECT_EQ(WriteWindowPosition, 0xFF);
  EXPECT_EQ(GranularityShift, 6);
  EXPECT_EQ(VesaStatus, 0x004F);
}

TEST_F(ModeInfoTest, FailedWindowPositionCallGoesUnreported) {
  // Window B is writeable but not there: its position call fails, and the status stays.
  Start(VesaConfig({Windows(0x03, 0x04)}, 0x101));
  // Returns normally although its last status is 014Fh: a PrepareMode that comes back does not
  // mean that each of its calls succeeded.
  EXPECT_EQ(test().Run([] { PrepareMode(0x101); }), -1);
  EXPECT_EQ(WriteWindow, 1);
  EXPECT_EQ(WriteWindowPosition, 0);
  EXPECT_EQ(VesaStatus, 0x014F);
}

TEST_F(ModeInfoTest, PageTableOfThreeImagePagesHoldsFourPages) {
  Start(VesaConfig({Pages(3)}, 0x150));
  EXPECT_EQ(test().Run([] { PrepareMode(0x150); }), -1);
  EXPECT_EQ(PageSize, 64000);
  EXPECT_EQ(LastPage, 3);
  EXPECT_EQ(VesaIndex, 3);
  EXPECT_EQ(DisplayPage, 0);
  // Page 0 is shown while page 1 is the active one, hence the active offset of 64000 below.
  EXPECT_EQ(ActivePage, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(PageTable[i].x, 0) << i;
    EXPECT_EQ(PageTable[i].y, 200 * i) << i;
    EXPECT_EQ(PageTable[i].offset, 64000 * i) << i;
  }
  for (std::size_t i = 4; i < kPageTableEntries; ++i) EXPECT_EQ(PageTable[i].offset, 0) << i;
  EXPECT_EQ(ActivePageOffset, 64000);
  EXPECT_EQ(PagesEnd, 4 * 64000);
}

TEST_F(ModeInfoTest, PageTableHoldsAtMostTenPages) {
  for (const uint8_t imagePages : std::initializer_list<uint8_t>{9, 10, 255}) {
    Start(VesaConfig({Pages(imagePages)}));
    EXPECT_EQ(test().Run([] { PrepareMode(0x150); }), -1);
    EXPECT_EQ(LastPage, 9) << int{imagePages};
    EXPECT_EQ(PageTable[9].y, 1800);
    EXPECT_EQ(PageTable[9].offset, 9 * 64000);
    EXPECT_EQ(PagesEnd, 10 * 64000);
  }
}

TEST_F(ModeInfoTest, PageTableOfNoImagePagesTakesTheActiveOffsetFromAnUnwrittenEntry) {
  Start(VesaConfig({Pages(0)}));
  EXPECT_EQ(test().Run([] { PrepareMode(0x150); }), -1);
  EXPECT_EQ(LastPage, 0);
  // The active page is 1 even when page 0 is the last. Its offset therefore comes from entry 1,
  // which this mode does not fill and which still holds 0 here.
  EXPECT_EQ(ActivePage, 1);
  EXPECT_EQ(PageTable[0].offset, 0);
  EXPECT_EQ(ActivePageOffset, 0);
  EXPECT_EQ(PagesEnd, 64000);
}

TEST_F(ModeInfoTest, EntriesBeyondTheLastPageKeepWhatTheyHeld) {
  VbeModeEntry wide = Mode(0x101, 640, 480, 8);
  wide.imagePages = 0;
  Start(VesaConfig({Pages(3), wide}));
  EXPECT_EQ(test().Run([] { PrepareMode(0x150); }), -1);
  // The first mode wrote entries 0 to 3, this one writes entry 0 alone. Entry 1 keeps the 64000 of
  // mode 150h, and the active offset takes it over, although a page is now 307200 bytes.
  EXPECT_EQ(test().Run([] { PrepareMode(0x101); }), -1);
  EXPECT_EQ(LastPage, 0);
  EXPECT_EQ(PageSize, 640 * 480);
  EXPECT_EQ(PageTable[1].offset, 64000);
  EXPECT_EQ(PageTable[3].y, 600);
  EXPECT_EQ(ActivePageOffset, 64000);
}

TEST_F(ModeInfoTest, PagesOfAPaddedScanLineStartOnWholeLines) {
  VbeModeEntry padded = Pages(2);
  padded.bytesPerScanLine = 384;
  Start(VesaConfig({padded}));
  EXPECT_EQ(test().Run([] { PrepareMode(0x150); }), -1);
  EXPECT_EQ(PageSize, 384 * 200);
  EXPECT_EQ(PageTable[2].x, 0);
  EXPECT_EQ(PageTable[2].y, 400);
  EXPECT_EQ(PageTable[2].offset, 2 * 384 * 200);
}

TEST_F(ModeInfoTest, ModeWithoutScanLineBytesIsRefusedAsIncorrect) {
  VbeModeEntry empty = Pages(3);
  empty.bytesPerScanLine = 0;
  Start(VesaConfig({empty}));
  // The same message as for a granularity of zero, so the text alone does not tell which of the
  // two was wrong.
  ExpectReport([] { PrepareMode(0x150); }, "l'initialisation du mode vidéo 150h",
               "Information sur le mode vidéo ou mode vidéo incorrect");
}

TEST_F(ModeInfoTest, ChecksRunInOrderSoOnlyTheFirstFailureIsReported) {
  // Three defects at once: zero granularity, no usable window and no scan line bytes.
  VbeModeEntry broken = Windows(0x01, 0x00);
  broken.winGranularityKb = 0;
  broken.bytesPerScanLine = 0;
  Start(VesaConfig({broken}));
  ExpectReport([] { PrepareMode(0x101); }, "l'initialisation du mode vidéo 101h",
               "Information sur le mode vidéo ou mode vidéo incorrect");
  // With the granularity valid again, the window is reported although the scan line is still zero.
  // So the scan line check comes after the one for a readable window, and the first report above
  // can only have come from the granularity.
  VbeModeEntry noWindow = Windows(0x01, 0x00);
  noWindow.bytesPerScanLine = 0;
  Start(VesaConfig({noWindow}));
  ExpectReport([] { PrepareMode(0x101); }, "l'initialisation du mode vidéo 101h",
               "Aucune fenêtre lisible");
}

}  // namespace
