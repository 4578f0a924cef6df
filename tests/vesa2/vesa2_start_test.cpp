// The unit's start-up: the controller check, the version test, the current mode, the search
// of the mode list for 320 x 200 x 8 (started in text mode), or the preparation of the mode the
// program was started in.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "tests/vesa2/vesa_fixture.h"
#include "vesa2/vesa2.h"

namespace {

// These two read the block as the unit left it in the machine's memory, so each test must look
// before the next mode information call overwrites it.
uint8_t ModeInfoByte(uint16_t offset) { return PeekByte(ModeInfoBlock.Pointer().Plus(offset)); }
uint16_t ModeInfoWord(uint16_t offset) { return PeekWord(ModeInfoBlock.Pointer().Plus(offset)); }

// Start zeroes the block, and ReadModeInfo writes a bank count of at least 1 for modes as small as
// these. A block that is still zero therefore proves that no mode was looked up.
bool ModeInfoBlockIsZero() {
  for (uint16_t i = 0; i < ModeInfoBlock.Size(); ++i) {
    if (ModeInfoByte(i) != 0) return false;
  }
  return true;
}

// The entry stays in the list with its geometry, so only the attribute bit tested by ModeMatches
// can pass it over.
VbeModeEntry Unsupported(VbeModeEntry mode) {
  mode.supported = false;
  return mode;
}

// The call answers with AL = 4Fh, so VesaCheck lets it through and the search goes on with
// whatever the block already held.
VbeModeEntry Failing(VbeModeEntry mode) {
  mode.infoFails = true;
  return mode;
}

// AL does not come back as 4Fh, so VesaCheck ends the program at this entry.
VbeModeEntry Unanswered(VbeModeEntry mode) {
  mode.infoUnanswered = true;
  return mode;
}

class StartTest : public VesaTest {};

// InitVesa2 passes a longer context; this is its first 57 characters, where VesaFatal cuts it.
constexpr const char* kControllerContext =
    "la lecture des information sur le VESA (Video Electronics";

// Nothing answers the call, so AX keeps the function number 4F00h. AH = 4Fh matches none of the
// known errors, and the text shows AL, which is 0.
TEST_F(StartTest, MachineWithoutVesaIsRefusedWithTheUnknownError) {
  MachineConfig config;
  config.vbe.present = false;
  Start(config);
  ExpectReport(InitVesa2, kControllerContext, "Erreur VESA inconnue (0h)");
  EXPECT_EQ(VesaStatus, 0x4F00);
}

// The minor byte counts only for major 1: 0110h passes as 10h is not below 2, while 0099h fails on
// its major byte 0. Run gives -1 when the body returns instead of halting.
TEST_F(StartTest, VersionFrom1Point2OnPasses) {
  struct Case {
    uint16_t version;
    bool accepted;
  };
  const Case cases[] = {{0x0102, true},  {0x0110, true}, {0x0200, true},  {0x0300, true},
                        {0x02FF, true},  {0x0901, true}, {0x0101, false}, {0x0100, false},
                        {0x0002, false}, {0x0099, false}};
  for (const Case& c : cases) {
    Start(VesaConfig(DefaultVbeModes(), 0x03, c.version));
    if (c.accepted) {
      EXPECT_EQ(test().Run(InitVesa2), -1) << std::hex << c.version;
    } else {
      ExpectReport(InitVesa2, "l'initialisation de l'unité Vesa2",
                   "Version du VESA 1.2 au minimum demandée");
    }
  }
}

TEST_F(StartTest, StartedInTextModeFindsThe320x200x8ModeAndLeavesTheLayoutZero) {
  Start(VesaConfig(DefaultVbeModes()));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(CurrentMode, 0x150);
  // VesaIndex is a byte offset with two bytes to an entry, so this is the last entry of the
  // default list.
  EXPECT_EQ(VesaIndex, 2 * (DefaultVbeModes().size() - 1));
  EXPECT_EQ(VesaStatus, 0x004F);
  EXPECT_EQ(ModeInfoWord(kModeInfoXResolution), 320);
  EXPECT_EQ(ModeInfoWord(kModeInfoYResolution), 200);
  // 320 x 200 is 64,000 bytes, which holds no whole 64 KB bank; the unit's count is 0 + 1.
  EXPECT_EQ(ModeInfoByte(kModeInfoNumberOfBanks), 1);
  EXPECT_EQ(LastPage, 0);
  EXPECT_EQ(PageSize, 0);
  EXPECT_EQ(ActivePage, 0);
  EXPECT_EQ(PageTable[1].offset, 0);
  EXPECT_EQ(test().machine().videoBios().CurrentMode(), 0x03);  // no mode is set
}

// The decoys differ in depth, height, swapped sides and support. The first match is the fifth
// entry, at offset 4 * 2 = 8, and the equal mode after it must not win.
TEST_F(StartTest, SearchSkipsUnsupportedAndOtherGeometries) {
  Start(VesaConfig({Mode(0x10E, 320, 200, 16), Mode(0x1F0, 320, 240, 8), Mode(0x1F1, 200, 320, 8),
                    Unsupported(Mode(0x150, 320, 200, 8)), Mode(0x151, 320, 200, 8),
                    Mode(0x152, 320, 200, 8)}));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(CurrentMode, 0x151);
  EXPECT_EQ(VesaIndex, 8);
}

TEST_F(StartTest, ListWithout320x200x8IsReportedNotFound) {
  Start(VesaConfig({Mode(0x101, 640, 480, 8), Unsupported(Mode(0x150, 320, 200, 8))}));
  ExpectReport(InitVesa2, "la recherche d'un mode vidéo", "Mode vidéo (320x200x8) introuvable");
}

// The first word of the list is already the end mark, so the loop body never runs and VesaIndex
// stays 0.
TEST_F(StartTest, EmptyListIsReportedNotFoundWithoutAModeInformationCall) {
  Start(VesaConfig({}));
  ExpectReport(InitVesa2, "la recherche d'un mode vidéo", "Mode vidéo (320x200x8) introuvable");
  EXPECT_TRUE(ModeInfoBlockIsZero());
  EXPECT_EQ(VesaStatus, 0x004F);  // the current-mode call's
  EXPECT_EQ(VesaIndex, 0);
}

TEST_F(StartTest, NotFoundMessageShowsTheAskedGeometryInDecimal) {
  Start(VesaConfig(DefaultVbeModes()));
  // FindMode is called here without InitVesa2, and it takes the list's address from the controller
  // block, which Start has just zeroed.
  GetControllerInfo();
  ExpectReport([] { FindMode(1280, 1024, 32); }, "la recherche d'un mode vidéo",
               "Mode vidéo (1280x1024x32) introuvable");
}

// The entries take offsets 0 to 65,520, so the end mark lies at 65,522. That word is still read
// after the last entry, which makes this "not found" and not a broken list.
TEST_F(StartTest, ListOf32761EntriesEndedAtOffset65522IsSearchedToTheEnd) {
  Start(VesaConfig(std::vector<VbeModeEntry>(32761, Mode(0x101, 640, 480, 8))));
  ExpectReport(InitVesa2, "la recherche d'un mode vidéo", "Mode vidéo (320x200x8) introuvable");
  EXPECT_EQ(VesaIndex, 65522);
  EXPECT_EQ(ModeInfoWord(kModeInfoXResolution), 640);  // the last entry examined
}

TEST_F(StartTest, ListWithoutAnEndWithinItsFirst65524BytesIsIncorrect) {
  // The match at offset 65,522 is read only to tell the failures apart, never examined.
  std::vector<VbeModeEntry> modes(32761, Mode(0x101, 640, 480, 8));
  // This entry takes the place of the end mark at 65,522. A width of 640 below shows that its
  // information was never asked for.
  modes.push_back(Mode(0x150, 320, 200, 8));
  Start(VesaConfig(modes));
  ExpectReport(InitVesa2, "la recherche d'un mode vidéo", "La liste des modes est incorrecte");
  EXPECT_EQ(VesaIndex, 65522);
  EXPECT_EQ(ModeInfoWord(kModeInfoXResolution), 640);
}

// The failed call leaves AX at 4F01h, hence "1h". The report comes from inside ReadModeInfo,
// before the index moves on, so VesaIndex still points at the failing entry.
TEST_F(StartTest, UnreadableModeEndsTheSearchEvenBeforeAMatch) {
  Start(VesaConfig(
      {Mode(0x100, 640, 400, 8), Unanswered(Mode(0x101, 640, 480, 8)), Mode(0x150, 320, 200, 8)}));
  ExpectReport(InitVesa2, "la lecture des informations sur le mode vidéo 101h",
               "Erreur VESA inconnue (1h)");
  EXPECT_EQ(VesaIndex, 2);
}

// The failing entry has the wanted geometry itself, so a search that trusted the list instead of
// the block would stop at 101h.
TEST_F(StartTest, ModeWhoseCallFailsWithAl4FhIsPassedOver) {
  // Its block still describes the mode before it, which did not match either.
  Start(VesaConfig(
      {Mode(0x100, 640, 400, 8), Failing(Mode(0x101, 320, 200, 8)), Mode(0x150, 320, 200, 8)}));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(CurrentMode, 0x150);
  EXPECT_EQ(VesaIndex, 4);
}

TEST_F(StartTest, StartedInAVesaModePreparesThatMode) {
  Start(VesaConfig(DefaultVbeModes(), 0x101));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(CurrentMode, 0x101);
  EXPECT_EQ(ModeInfoWord(kModeInfoXResolution), 640);
  // 307,200 bytes hold four whole banks of 65,536, and the count is one more.
  EXPECT_EQ(ModeInfoByte(kModeInfoNumberOfBanks), 5);
  EXPECT_EQ(PageSize, 640 * 480);
  // The page table has ten entries, so the last page is capped at 9.
  EXPECT_EQ(LastPage, 9);  // 12 image pages fit in 4 MiB
  // BuildPageTable reuses VesaIndex as its page counter and leaves it at the last page.
  EXPECT_EQ(VesaIndex, 9);
  // Preparation makes page 1 the active one, and it begins one page size into video memory.
  EXPECT_EQ(ActivePageOffset, 640 * 480);
  EXPECT_EQ(test().machine().videoBios().CurrentMode(), 0x101);
}

// 4101h is mode 101h with bit 14 set; with the bit left in, the lookup would ask for a mode the
// list does not have.
TEST_F(StartTest, CurrentModeDropsBits14And15) {
  Start(VesaConfig(DefaultVbeModes(), 0x4101));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(CurrentMode, 0x101);
  EXPECT_EQ(LastPage, 9);
}

TEST_F(StartTest, StartedInAnUnlistedModeIsRefusedAsIncorrect) {
  // The BIOS answers 014Fh, which passes; the untouched block has no granularity.
  Start(VesaConfig(DefaultVbeModes(), 0x13));
  ExpectReport(InitVesa2, "l'initialisation du mode vidéo 13h",
               "Information sur le mode vidéo ou mode vidéo incorrect");
}

TEST_F(StartTest, StartedInAnUnusableModeGetsThePreparationsReport) {
  VbeModeEntry mode = Mode(0x101, 640, 480, 8);
  // Bits 1 and 2 are both clear, so window A can be neither read nor written. The reading window
  // is chosen first, so its message is the one shown.
  mode.winAAttributes = 0x01;
  Start(VesaConfig({mode}, 0x101));
  ExpectReport(InitVesa2, "l'initialisation du mode vidéo 101h", "Aucune fenêtre lisible");
}

// The first run fills the page table and the second, from text mode, writes no layout at all. Old
// values would still show here if the reset missed them.
TEST_F(StartTest, StartUpRunAgainBeginsFromZero) {
  Start(VesaConfig(DefaultVbeModes(), 0x101));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  Start(VesaConfig(DefaultVbeModes()));
  EXPECT_EQ(test().Run(InitVesa2), -1);
  EXPECT_EQ(LastPage, 0);
  EXPECT_EQ(PageTable[1].offset, 0);
  EXPECT_EQ(ActivePageOffset, 0);
}

}  // namespace
