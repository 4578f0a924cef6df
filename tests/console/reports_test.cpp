// The fatal reports: the layout of their rows, the cuts of their texts, their colours, the
// hook before the end, and the exit code.
#include "console/reports.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "platform/pc.h"
#include "platform/registers.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint8_t kLightGrey = 0x07;
constexpr uint8_t kLightRed = 0x0C;
constexpr uint8_t kLightMagenta = 0x0D;
constexpr uint8_t kWhite = 0x0F;

// A text of the given length whose every prefix differs from its every other cut.
Text Letters(int length, char first) {
  Text text;
  for (int i = 0; i < length; ++i) {
    // The letters start over after 26, and neighbours differ, so a text cut one character early or
    // late does not match. Context and detail use small letters, the message capitals, which shows
    // a text put in the wrong row.
    text.push_back(static_cast<char>(first + i % 26));
  }
  return text;
}

// A screen row: the pieces one after the other, blanks after them.
std::string PadRow(std::initializer_list<std::string_view> pieces) {
  std::string row;
  for (std::string_view piece : pieces) {
    row.append(piece);
  }
  row.resize(80, ' ');
  return row;
}

// A row's attributes: `count` cells of each given attribute in turn, light grey after them.
std::string Attributes(std::initializer_list<std::pair<int, uint8_t>> runs) {
  std::string row;
  for (const auto& [count, attribute] : runs) {
    row.append(count, static_cast<char>(attribute));
  }
  row.resize(80, static_cast<char>(kLightGrey));
  return row;
}

int CursorColumn() { return PeekByte(FarPtr{kBiosDataSegment, kBdaCursorColumn}); }
int CursorRow() { return PeekByte(FarPtr{kBiosDataSegment, kBdaCursorRow}); }

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TextAttribute, ErrorExitCode and BeforeHaltHook are globals that outlive a test. InitConsole
    // and InitReports bring the first two back to 7 and 1, and the hook is cleared here and in
    // TearDown, so that one test's hook is not called in the next.
    InitConsole();
    InitReports();
    BeforeHaltHook = nullptr;
  }
  void TearDown() override { BeforeHaltHook = nullptr; }

  void ExpectBlankFromRow(int firstRow) {
    for (int row = firstRow; row < 25; ++row) {
      EXPECT_EQ(test_.TextRow(row), std::string(80, ' ')) << "row " << row;
      EXPECT_EQ(test_.TextAttributes(row), Attributes({})) << "row " << row;
    }
  }

  TestMachine test_;
};

struct LayoutCase {
  const char* name;
  int contextLength;
  int messageLength;
  int detailLength;  // -1: ReportFatal, without a detail
  int shownContext;
  int shownMessage;
  int shownDetail;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The cuts follow from 80 columns less the fixed parts: 15 for the opening words and 2 for the
// space and colon leave 63, 3 for the arrow and 1 for the full stop leave 76, and 2 brackets leave
// 78. The lengths at and one above these limits also show that a row filled to its end brings no
// empty row after it.
const LayoutCase kLayoutCases[] = {
    {"ShortTexts", 26, 20, -1, 26, 20, 0},
    {"ContextOf63FillsFirstRow", 63, 10, -1, 63, 10, 0},
    {"ContextOf64IsCutTo63", 64, 10, -1, 63, 10, 0},
    {"ContextOf255IsCutTo63", 255, 10, -1, 63, 10, 0},
    {"EmptyContext", 0, 10, -1, 0, 10, 0},
    {"EmptyMessage", 10, 0, -1, 10, 0, 0},
    {"MessageOf76FillsSecondRow", 10, 76, -1, 10, 76, 0},
    {"MessageOf77IsCutTo76", 10, 77, -1, 10, 76, 0},
    {"DetailShort", 10, 10, 22, 10, 10, 22},
    {"DetailEmpty", 10, 10, 0, 10, 10, 0},
    {"DetailOf78FillsThirdRow", 10, 10, 78, 10, 10, 78},
    {"DetailOf79IsCutTo78", 10, 10, 79, 10, 10, 78},
    {"DetailAllTextsLongest", 255, 255, 255, 63, 76, 78},
};

class ReportLayoutTest : public ReportTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ReportLayoutTest, RowsColoursCursorAndExitCode) {
  const LayoutCase& c = GetParam();
  const bool withDetail = c.detailLength >= 0;
  const Text context = Letters(c.contextLength, 'a');
  const Text message = Letters(c.messageLength, 'A');
  const Text detail = Letters(withDetail ? c.detailLength : 0, 'a');

  // A report ends the program, so it runs inside Run, which returns the exit code; screen, cursor
  // and globals can still be looked at afterwards.
  const int exitCode = test_.Run([&] {
    if (withDetail) {
      ReportFatalDetail(context, message, detail);
    } else {
      ReportFatal(context, message);
    }
  });

  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(test_.TextRow(0), PadRow({"Erreur lors de ", Letters(c.shownContext, 'a'), " :"}));
  EXPECT_EQ(test_.TextAttributes(0), Attributes({{15 + c.shownContext + 2, kLightRed}}));
  EXPECT_EQ(test_.TextRow(1), PadRow({"\xC0> ", Letters(c.shownMessage, 'A'), "."}));
  // The arrow with its space is 3 white cells; the added full stop takes the message's colour,
  // hence the + 1.
  EXPECT_EQ(test_.TextAttributes(1), Attributes({{3, kWhite}, {c.shownMessage + 1, kLightGrey}}));
  int nextRow = 2;
  if (withDetail) {
    EXPECT_EQ(test_.TextRow(2), PadRow({"(", Letters(c.shownDetail, 'a'), ")"}));
    EXPECT_EQ(test_.TextAttributes(2), Attributes({{c.shownDetail + 2, kLightMagenta}}));
    nextRow = 3;
  }
  ExpectBlankFromRow(nextRow);
  // nextRow is the empty row that closes the report, and the cursor stands below it: row 3 without
  // a detail, row 4 with one.
  EXPECT_EQ(CursorRow(), nextRow + 1);
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_EQ(test_.machine().vga().CursorLocation(), (nextRow + 1) * 80);
  EXPECT_EQ(TextAttribute, kLightGrey);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReportTest, FrenchTextsAreShownInCodePage437) {
  ErrorExitCode = 5;
  const int exitCode = test_.Run([] {
    ReportFatalDetail(Cp437("l'ouverture d'un fichier"), Cp437("Accès refusé"),
                      Cp437("fichier:'Quenabel.pcx'"));
  });
  EXPECT_EQ(exitCode, 5);
  EXPECT_EQ(test_.TextRow(0), PadRow({"Erreur lors de l'ouverture d'un fichier :"}));
  // In code page 437 C0h is the corner of the arrow, 8Ah is è and 82h is é.
  EXPECT_EQ(test_.TextRow(1), PadRow({"\xC0> Acc\x8As refus\x82."}));
  EXPECT_EQ(test_.TextRow(2), PadRow({"(fichier:'Quenabel.pcx')"}));
}

TEST_F(ReportTest, ReportInGraphicsModeIsShownOnClearedTextScreen) {
  const int exitCode = test_.Run([&] {
    Registers regs;
    regs.ax = 0x0013;
    Intr(0x10, regs);
    // Dirties the text memory after the mode switch, so that the blank rows expected below show
    // that the report cleared it. The cursor at row 20 and attribute 4Eh serve the same end: the
    // report must start at row 0 in its own colours.
    uint8_t* leftovers = MemoryAt(kTextScreen, kTextScreenBytes);
    for (uint32_t i = 0; i < kTextScreenBytes; ++i) {
      leftovers[i] = static_cast<uint8_t>(i * 7);
    }
    ConsoleSetCursor(40, 20);
    TextAttribute = 0x4E;
    ReportFatal("chargement d'une image PCX", "Fichier introuvable");
  });
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(test_.machine().videoBios().CurrentMode(), 0x03);
  EXPECT_EQ(test_.TextRow(0), PadRow({"Erreur lors de chargement d'une image PCX :"}));
  EXPECT_EQ(test_.TextRow(1), PadRow({"\xC0> Fichier introuvable."}));
  ExpectBlankFromRow(2);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(ReportTest, ExitCodeIsTakenFromErrorExitCode) {
  const uint8_t codes[] = {1, 2, 18, 255};
  for (uint8_t code : codes) {
    ErrorExitCode = code;
    EXPECT_EQ(test_.Run([] { ReportFatal("x", "y"); }), code);
    EXPECT_EQ(test_.Run([] { ReportFatalDetail("x", "y", "z"); }), code);
  }
}

TEST_F(ReportTest, InitReportsRestoresExitCodeOne) {
  ErrorExitCode = 2;
  InitReports();
  EXPECT_EQ(ErrorExitCode, 1);
  EXPECT_EQ(test_.Run([] { ReportFatal("x", "y"); }), 1);
}

// What the hook saw when it ran.
struct HookObservation {
  int calls = 0;
  int cursorRow = -1;
  int cursorColumn = -1;
};
// ObservingHook is a plain function without captures, so it leaves its findings in this global,
// which must be reset before a run or calls would add up.
HookObservation hookSaw;

void ObservingHook() {
  ++hookSaw.calls;
  hookSaw.cursorRow = CursorRow();
  hookSaw.cursorColumn = CursorColumn();
}

// Changes the screen and the exit code at once: the report has to put its empty row below the
// hook's line and read ErrorExitCode afterwards, or the 9 would be lost.
void WritingHook() {
  ConsoleWriteLn("hook");
  ErrorExitCode = 9;
}

TEST_F(ReportTest, HookRunsAfterTheTextAndBeforeTheEmptyRow) {
  struct Case {
    bool withDetail;
    int rowAfterText;
  };
  // Without a detail the text takes rows 0 and 1 and the hook sees row 2; a detail moves it to row
  // 3. The final cursor is one row lower, past the empty row.
  for (const Case c : {Case{false, 2}, Case{true, 3}}) {
    hookSaw = {};
    BeforeHaltHook = ObservingHook;
    const int exitCode = test_.Run([&] {
      if (c.withDetail) {
        ReportFatalDetail("x", "y", "z");
      } else {
        ReportFatal("x", "y");
      }
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(hookSaw.calls, 1);
    EXPECT_EQ(hookSaw.cursorRow, c.rowAfterText);
    EXPECT_EQ(hookSaw.cursorColumn, 0);
    EXPECT_EQ(CursorRow(), c.rowAfterText + 1);
  }
}

TEST_F(ReportTest, HookOutputStandsAboveTheEmptyRowAndExitCodeIsReadAfterIt) {
  BeforeHaltHook = WritingHook;
  const int exitCode = test_.Run([] { ReportFatal("x", "y"); });
  EXPECT_EQ(exitCode, 9);
  // The hook's line takes row 2, row 3 is the empty one, and the cursor ends on row 4.
  EXPECT_EQ(test_.TextRow(2), PadRow({"hook"}));
  EXPECT_EQ(test_.TextAttributes(2), Attributes({}));
  ExpectBlankFromRow(3);
  EXPECT_EQ(CursorRow(), 4);
}

}  // namespace
