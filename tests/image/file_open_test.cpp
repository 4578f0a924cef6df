// File opening with a default extension, the file check's report and the French texts of DOS
// error codes.
#include "image/file_open.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "platform/dos_files.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

// An all-blank row has no last non-blank, so find_last_not_of gives npos; npos + 1 wraps to 0 and
// the whole row is erased, leaving "".
std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Callers build their TestMachine first, because the console and the reports write to that
// machine's text screen.
void StartUnits() {
  InitConsole();
  InitReports();
}

TEST(AddDefaultExtension, AddsTheExtensionOnlyWhenTheFilePartHasNoDot) {
  struct Case {
    const char* name;
    const char* extension;
    const char* expected;
  };
  // A dot counts only after the last backslash or drive colon, so IMAGES.OLD still lets PHOTO be
  // extended, while the bare trailing dot of "PHOTO." already blocks it. The cut to four
  // characters comes before the dot is supplied: "pcxyz" becomes "pcxy" and then ".pcxy", but
  // ".pcxyz" spends one of its four on the dot and becomes ".pcx".
  const Case cases[] = {
      {"Quenabel", "pcx", "Quenabel.pcx"},
      {"Quenabel", ".pcx", "Quenabel.pcx"},
      {"PHOTO.DAT", "pcx", "PHOTO.DAT"},
      {"D:\\IMAGES.OLD\\PHOTO", "pcx", "D:\\IMAGES.OLD\\PHOTO.pcx"},
      {"D:PHOTO", "pcx", "D:PHOTO.pcx"},
      {"IMAGES\\", "pcx", "IMAGES\\.pcx"},
      {"", "pcx", ".pcx"},
      {"PHOTO.", "pcx", "PHOTO."},
      {"PHOTO", "pcxyz", "PHOTO.pcxy"},  // the extension is cut to four characters
      {"PHOTO", ".pcxyz", "PHOTO.pcx"},
      {"PHOTO", "p.x", "PHOTOp.x"},  // an extension with a dot is appended as it stands
      {"A/B.C\\PHOTO", "pcx", "A/B.C\\PHOTO.pcx"},  // only the backslash separates folders
  };
  for (const Case& c : cases) {
    // The name is extended in place, so each case needs its own copy.
    Text name = c.name;
    AddDefaultExtension(name, c.extension);
    EXPECT_EQ(name, c.expected) << c.name << " + " << c.extension;
  }
}

TEST(AddDefaultExtension, ResultIsCutTo255Characters) {
  // 253 characters plus ".pcx" would make 257; the last two are dropped, which leaves ".p" at the
  // end.
  Text name(253, 'A');
  AddDefaultExtension(name, "pcx");
  EXPECT_EQ(name, std::string(253, 'A') + ".p");
}

TEST(DosErrorText, TheCodesAnOpenCanFailWithHaveTheirTexts) {
  // The codes the emulated DOS gives for a failed open, as the report shows them.
  EXPECT_EQ(DosErrorText(2), Cp437("Fichier introuvable"));
  EXPECT_EQ(DosErrorText(3), Cp437("Chemin ou partie du chemin introuvable"));
  EXPECT_EQ(DosErrorText(4), Cp437("Erreur inconnue (=4)"));
  EXPECT_EQ(DosErrorText(5), Cp437("Accès refusé (protection contre écriture, par exemple)"));
  EXPECT_EQ(DosErrorText(12), Cp437("Erreur inconnue (=12)"));
}

TEST(DosErrorText, FourteenCodesHaveTextsOfTheirOwnEveryOtherCodeShowsItsNumber) {
  const std::set<int> known{0, 2, 3, 5, 8, 15, 16, 18, 100, 150, 152, 160, 161, 162};
  std::set<Text> texts;
  for (int code = 0; code <= 255; ++code) {
    const Text text = DosErrorText(static_cast<uint8_t>(code));
    // The digits and the bracket are plain ASCII, so they can be appended after the conversion to
    // code page 437.
    const Text unknown = Cp437("Erreur inconnue (=") + std::to_string(code) + ")";
    // This checks both directions: a listed code must not fall back to the numbered text, and an
    // unlisted one must.
    EXPECT_EQ(text == unknown, !known.contains(code)) << code << ": " << text;
    // insert reports false for a text already in the set, so all 256 codes must give different
    // texts.
    EXPECT_TRUE(texts.insert(text).second) << code << " repeats " << text;
    // A message of a report: one row after "└> ", no closing full stop (the report adds it).
    EXPECT_LE(text.size(), 76u) << code;
    // The three cells of "└> ", 76 characters of text and the report's full stop fill a row of 80;
    // a stop in the text itself would show twice.
    EXPECT_NE(text.back(), '.') << code;
  }
}

TEST(DosErrorText, TextsAreCodePage437Bytes) {
  // The indices count one byte per character: è is the fourth and é the twelfth. In UTF-8 the two
  // bytes of è would push é along by one.
  const Text text = DosErrorText(5);                             // "Accès refusé ..."
  EXPECT_EQ(static_cast<uint8_t>(text[3]), 0x8A);                // è
  EXPECT_EQ(static_cast<uint8_t>(text[11]), 0x82);               // é
  EXPECT_EQ(static_cast<uint8_t>(DosErrorText(150)[11]), 0x85);  // à
  EXPECT_EQ(DosErrorText(152).size(), 68u);                      // the longest text
}

TEST(CheckFileResult, CodeZeroReturnsWithoutAReport) {
  TestMachine pc;
  StartUnits();
  // The 9 is a marker value: a call that has nothing to report must leave it alone. Run gives -1
  // when its body returns normally, and the exit code when the program is ended inside it.
  ErrorExitCode = 9;
  EXPECT_EQ(pc.Run([] { CheckFileResult(0, "x", "y"); }), -1);
  EXPECT_EQ(ErrorExitCode, 9);
  EXPECT_EQ(Trimmed(pc.TextRow(0)), "");
}

TEST(CheckFileResult, FailedOpenIsReportedWithTheCodeAsExitCode) {
  TestMachine pc;
  StartUnits();
  // With a nonzero code CheckFileResult does not come back: it ends the program, and Run gives the
  // DOS code as the exit code.
  EXPECT_EQ(pc.Run([] { CheckFileResult(2, Cp437("chargement d'une image PCX"), "Quenabel.pcx"); }),
            2);
  EXPECT_EQ(ErrorExitCode, 2);
  EXPECT_EQ(Trimmed(pc.TextRow(0)), "Erreur lors de chargement d'une image PCX :");
  EXPECT_EQ(Trimmed(pc.TextRow(1)), Cp437("└> Fichier introuvable."));
  EXPECT_EQ(Trimmed(pc.TextRow(2)), "(fichier:'Quenabel.pcx')");
}

TEST(CheckFileResult, UnknownCodeShowsItsNumber) {
  TestMachine pc;
  StartUnits();
  EXPECT_EQ(pc.Run([] { CheckFileResult(4, "ouverture", "A.PCX"); }), 4);
  EXPECT_EQ(Trimmed(pc.TextRow(1)), Cp437("└> Erreur inconnue (=4)."));
}

TEST(CheckFileResult, LongContextAndNameAreCut) {
  TestMachine pc;
  StartUnits();
  const std::string context(70, 'c');
  const std::string name(80, 'n');
  EXPECT_EQ(pc.Run([&] { CheckFileResult(3, context, name); }), 3);
  // Both rows fill 80 columns exactly, so they are compared untrimmed: 15 + 63 + 2 here, and 10 +
  // 68 + 2 for the file name below. The cut falls on the variable part, so the closing " :" and
  // "')" survive.
  EXPECT_EQ(pc.TextRow(0), "Erreur lors de " + std::string(63, 'c') + " :");
  EXPECT_EQ(pc.TextRow(2), "(fichier:'" + std::string(68, 'n') + "')");
}

// The file is written before the test body builds its machine on Config(). The machine is a local
// of the test, so it is gone before the folder is deleted.
class OpenWithDefaultExtensionTest : public ::testing::Test {
 protected:
  OpenWithDefaultExtensionTest() { folder.Write("Quenabel.pcx", {10, 5, 1}); }
  MachineConfig Config() const { return InFolder(folder.path()); }
  TempFolder folder;
};

TEST_F(OpenWithDefaultExtensionTest, OpensTheExtendedNameWithRecordsOfOneByte) {
  TestMachine pc(Config());
  DosFile file;
  // The file on disk is Quenabel.pcx, so this open also depends on names being matched without
  // regard to case.
  Text name = "QUENABEL";
  EXPECT_EQ(OpenWithDefaultExtension(file, 0, name, "pcx"), 0);
  EXPECT_EQ(name, "QUENABEL.pcx");
  EXPECT_EQ(file.recordSize, 1);
  // FileSize counts records, so the three bytes written by the fixture give 3 only with a record
  // size of 1.
  EXPECT_EQ(FileSize(file), 3);
  EXPECT_EQ(GetFileMode(), 0);  // the mode is not restored
  EXPECT_TRUE(IoChecks());      // the check is on again
}

TEST_F(OpenWithDefaultExtensionTest, FailureComesBackAsACodeAndLeavesNothingPending) {
  TestMachine pc(Config());
  DosFile file;
  Text name = "Absent";
  EXPECT_EQ(OpenWithDefaultExtension(file, 0, name, ".pcx"), 2);
  EXPECT_EQ(name, "Absent.pcx");
  // The call has already collected the error; a code still waiting here would be blamed on some
  // later file operation.
  EXPECT_EQ(IoResult(), 0);
  Text inMissingFolder = "NOWHERE\\Quenabel";
  // A missing folder gives 3, the path error, where a missing file in an existing folder gives 2.
  EXPECT_EQ(OpenWithDefaultExtension(file, 0, inMissingFolder, "pcx"), 3);
}

}  // namespace
