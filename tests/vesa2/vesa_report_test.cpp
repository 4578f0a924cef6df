// The VBE status texts, the check after a call, and the VESA report's layout, cuts, hook and
// exit code.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "platform/pc.h"
#include "platform/registers.h"
#include "platform/text.h"
#include "tests/support/test_machine.h"
#include "vesa2/vesa2.h"
#include "vesa2/vesa2_internal.h"

namespace {

// Typed as char so that runs of them can be built as strings and compared with a row's attributes.
constexpr char kLightGrey = 0x07;
constexpr char kLightRed = 0x0C;
constexpr char kYellow = 0x0E;
constexpr char kWhite = 0x0F;

// A text of the given length whose every cut differs from its other cuts.
Text Letters(std::size_t length, char first) {
  Text text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(first + i % 26));
  return text;
}

// A screen row is 80 columns wide, and what the report does not write stays blank.
std::string Padded(std::string row) {
  row.resize(80, ' ');
  return row;
}

class VesaReportTest : public ::testing::Test {
 protected:
  // The machine is a member, built before SetUp runs, so the units start on a machine that exists.
  // InitConsole and InitReports come first, as VesaFatal writes through the console and calls the
  // reports' hook.
  void SetUp() override {
    InitConsole();
    InitReports();
    ResetVesa2();
  }
  // The hook is global and would otherwise still run in the tests after the one that sets it.
  void TearDown() override { BeforeHaltHook = nullptr; }

  TestMachine test;
};

// AL = 4Fh wins over any AH, so 034Fh is no error. Then a status of 0 as a whole word is singled
// out, then AH decides. 0400h has an unknown AH and shows only its AL, as 0h.
TEST_F(VesaReportTest, StatusTextFollowsTheFirstRuleThatHolds) {
  struct Case {
    uint16_t status;
    const char* textUtf8;
  };
  const Case cases[] = {
      {0x004F, "Aucune erreur!"},
      {0x014F, "Aucune erreur!"},
      {0x034F, "Aucune erreur!"},
      {0x0000, "Erreur=0 ! Si vous lisez ce message, le programme est bogué"},
      {0x0100, "Appel de fonction échoué"},
      {0x0200, "Fonction non supporté par la carte vidéo ou l'écran"},
      {0x0300, "Fonction invalide dans ce mode vidéo"},
      {0x01A5, "Appel de fonction échoué"},
      {0x4F00, "Erreur VESA inconnue (0h)"},
      {0x0012, "Erreur VESA inconnue (12h)"},
      {0x00A5, "Erreur VESA inconnue (0A5h)"},
      {0x0400, "Erreur VESA inconnue (0h)"},
  };
  for (const Case& c : cases) {
    VesaStatus = c.status;
    EXPECT_EQ(VesaStatusText(), Cp437(c.textUtf8)) << std::hex << c.status;
  }
}

TEST_F(VesaReportTest, StatusTextsAreCodePage437Bytes) {
  VesaStatus = 0x0100;
  // "Appel de fonction " is 18 characters long. The literal is split after \x82 because the c that
  // follows is a hexadecimal digit and would be read as part of the escape.
  EXPECT_EQ(VesaStatusText().substr(18),
            "\x82"
            "chou\x82");
}

// Run gives -1 when the body returns; a report would have given 1.
TEST_F(VesaReportTest, CheckReturnsWhenAlIs4FhWhateverAh) {
  for (const uint16_t status : std::initializer_list<uint16_t>{0x004F, 0x014F, 0xFF4F}) {
    VesaStatus = status;
    EXPECT_EQ(test.Run([] { VesaCheck(Cp437("rien")); }), -1) << status;
  }
}

TEST_F(VesaReportTest, CheckReportsTheStatusTextWhenTheCallFailed) {
  VesaStatus = 0x0200;
  EXPECT_EQ(test.Run([] { VesaCheck(Cp437("la lecture du mode vidéo actuel")); }), 1);
  EXPECT_EQ(test.TextRow(0),
            Padded(Cp437("Erreur VESA lors de la lecture du mode vidéo actuel :")));
  EXPECT_EQ(test.TextRow(1),
            Padded(Cp437("└> Fonction non supporté par la carte vidéo ou l'écran.")));
}

TEST_F(VesaReportTest, ReportRowsCarryTheirColoursWithVesaInYellow) {
  EXPECT_EQ(test.Run([] { VesaFatal("ctx", "msg"); }), 1);
  EXPECT_EQ(test.TextRow(0), Padded("Erreur VESA lors de ctx :"));
  // The counts follow the writes: "Erreur " is 7 and "VESA" 4, then " lors de ", "ctx" and " :"
  // make 9 + 3 + 2 = 14. The remaining 55 columns keep the colour of the cleared screen.
  EXPECT_EQ(test.TextAttributes(0), std::string(7, kLightRed) + std::string(4, kYellow) +
                                        std::string(14, kLightRed) + std::string(55, kLightGrey));
  EXPECT_EQ(test.TextRow(1), Padded(Cp437("└> msg.")));
  // C0h is the corner character in code page 437, one byte on the screen though three in UTF-8.
  EXPECT_EQ(test.TextRow(1)[0], '\xC0');
  EXPECT_EQ(test.TextAttributes(1), std::string(3, kWhite) + std::string(77, kLightGrey));
  EXPECT_EQ(test.TextRow(2), Padded(""));
  // One empty row, then the cursor.
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}), 0);
  // The two report lines leave the cursor on row 2, and the closing empty row moves it to 3.
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow}), 3);
  EXPECT_EQ(TextAttribute, kLightGrey);
}

// The cut falls right after "Electronics", and the colon is still written, since only the context
// is shortened.
TEST_F(VesaReportTest, ContextIsCutAt57Characters) {
  const Text startUp =
      Cp437("la lecture des information sur le VESA (Video Electronics Standarts Association)");
  ASSERT_EQ(startUp.size(), 80u);
  EXPECT_EQ(test.Run([&] { VesaFatal(startUp, "m"); }), 1);
  EXPECT_EQ(test.TextRow(0),
            Padded("Erreur VESA lors de la lecture des information sur le VESA (Video "
                   "Electronics :"));
  EXPECT_EQ(test.TextRow(1), Padded(Cp437("└> m.")));
}

TEST_F(VesaReportTest, ContextOf57FillsRowZeroTo79Columns) {
  // One letter more than fits, so the cut is at work: 20 characters before the context, 57 of it
  // and 2 after fill 79 columns and leave the last one blank.
  const Text context = Letters(58, 'a');
  EXPECT_EQ(test.Run([&] { VesaFatal(context, "m"); }), 1);
  EXPECT_EQ(test.TextRow(0), Padded("Erreur VESA lors de " + context.substr(0, 57) + " :"));
  EXPECT_EQ(test.TextRow(0)[79], ' ');
}

// 3 + 76 + 1 characters fill all 80 columns. The cursor still ends on row 3, as after a short
// message, so a full row must not cost an extra line.
TEST_F(VesaReportTest, MessageOf76FillsRowOneAndTheNextRowStaysEmpty) {
  const Text message = Letters(76, 'A');
  EXPECT_EQ(test.Run([&] { VesaFatal("c", message); }), 1);
  EXPECT_EQ(test.TextRow(1), Cp437("└> ") + message + ".");
  EXPECT_EQ(test.TextRow(2), Padded(""));
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow}), 3);
}

TEST_F(VesaReportTest, MessageLongerThan76IsCut) {
  const Text message = Letters(90, 'A');
  EXPECT_EQ(test.Run([&] { VesaFatal("c", message); }), 1);
  EXPECT_EQ(test.TextRow(1), Cp437("└> ") + message.substr(0, 76) + ".");
}

// The general reports' exit code is set to another value to show that VesaFatal does not use it.
TEST_F(VesaReportTest, ExitCodeIsOneWhateverErrorExitCodeHolds) {
  ErrorExitCode = 2;
  EXPECT_EQ(test.Run([] { VesaFatal("c", "m"); }), 1);
}

TEST_F(VesaReportTest, ReportShowsOnAClearedTextScreenFromGraphicsMode) {
  Registers regs;
  regs.ax = 0x0013;
  Intr(0x10, regs);
  // With 160 bytes to a text row, offset 3000 is row 18, column 60. The letter must be gone
  // afterwards, which shows that the switch to text mode clears the screen.
  PokeByte(FarPtr{kTextScreenSegment, 3000}, 'Z');
  EXPECT_EQ(test.Run([] { VesaFatal("c", "m"); }), 1);
  EXPECT_EQ(test.machine().videoBios().CurrentMode(), 0x03);
  EXPECT_EQ(test.TextRow(18), Padded(""));
}

// The hook captures nothing and leaves its findings here; -1 is no cursor row, so a hook that
// never ran cannot pass.
int g_hookCalls = 0;
int g_hookCursorRow = -1;

TEST_F(VesaReportTest, HookRunsAfterTheTextAndBeforeTheEmptyRow) {
  g_hookCalls = 0;
  BeforeHaltHook = [] {
    ++g_hookCalls;
    g_hookCursorRow = PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow});
  };
  EXPECT_EQ(test.Run([] { VesaFatal("c", "m"); }), 1);
  EXPECT_EQ(g_hookCalls, 1);
  // Both report lines are out, but the empty row that takes the cursor to 3 is not.
  EXPECT_EQ(g_hookCursorRow, 2);
  EXPECT_EQ(PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow}), 3);
}

}  // namespace
