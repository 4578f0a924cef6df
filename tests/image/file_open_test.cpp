// File opening with a default extension, the file check's report and the French texts of DOS
// error codes.
#include "image/file_open.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "platform/dos_files.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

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
    Text name = c.name;
    AddDefaultExtension(name, c.extension);
    EXPECT_EQ(name, c.expected) << c.name << " + " << c.extension;
  }
}

TEST(AddDefaultExtension, ResultIsCutTo255Characters) {
  Text name(253, 'A');
  AddDefaultExtension(name, "pcx");
  EXPECT_EQ(name, std::string(253, 'A') + ".p");
}

TEST(DosErrorText, EveryCodeOfTheTableHasItsText) {
  struct Case {
    uint8_t code;
    const char* utf8;
  };
  const Case cases[] = {
      {0, "Aucune erreur !"},
      {2, "Fichier introuvable"},
      {3, "Chemin ou partie du chemin introuvable"},
      {5, "Accès refusé (protection contre écriture, par exemple)"},
      {8, "Mémoire insuffisante (pour charger le fichier en mémoire)"},
      {15, "L'unité de disque indiquée est incorrecte"},
      {16, "Suppression du répertoire courant interdite"},
      {18, "Plus de fichier (Recherche terminée)"},
      {100, "Lecture dans un fichier hors de ses limites"},
      {150, "Fichier déjà ouvert (par une application Windows ?)"},
      {152, "Unité de disque non prête ou occupée (aucun CD-Rom dans le lecteur?)"},
      {160, "Erreur d'écriture (support physique endomagé)"},
      {161, "Erreur de lecture (support physique endomagé)"},
      {162, "Lecteur (de disquette) occupé ou inaccessible"},
      {1, "Erreur inconnue (=1)"},
      {4, "Erreur inconnue (=4)"},
      {101, "Erreur inconnue (=101)"},
      {255, "Erreur inconnue (=255)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorText(c.code), Cp437(c.utf8)) << int{c.code};
}

TEST(DosErrorText, TextsAreCodePage437Bytes) {
  const Text text = DosErrorText(5);                             // "Accès refusé ..."
  EXPECT_EQ(static_cast<uint8_t>(text[3]), 0x8A);                // è
  EXPECT_EQ(static_cast<uint8_t>(text[11]), 0x82);               // é
  EXPECT_EQ(static_cast<uint8_t>(DosErrorText(150)[11]), 0x85);  // à
  EXPECT_EQ(DosErrorText(152).size(), 68u);                      // the longest text
}

TEST(CheckFileResult, CodeZeroReturnsWithoutAReport) {
  TestMachine pc;
  StartUnits();
  ErrorExitCode = 9;
  EXPECT_EQ(pc.Run([] { CheckFileResult(0, "x", "y"); }), -1);
  EXPECT_EQ(ErrorExitCode, 9);
  EXPECT_EQ(Trimmed(pc.TextRow(0)), "");
}

TEST(CheckFileResult, FailedOpenIsReportedWithTheCodeAsExitCode) {
  TestMachine pc;
  StartUnits();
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
  EXPECT_EQ(pc.TextRow(0), "Erreur lors de " + std::string(63, 'c') + " :");
  EXPECT_EQ(pc.TextRow(2), "(fichier:'" + std::string(68, 'n') + "')");
}

class OpenWithDefaultExtensionTest : public ::testing::Test {
 protected:
  OpenWithDefaultExtensionTest() { folder.Write("Quenabel.pcx", {10, 5, 1}); }
  MachineConfig Config() const { return InFolder(folder.path()); }
  TempFolder folder;
};

TEST_F(OpenWithDefaultExtensionTest, OpensTheExtendedNameWithRecordsOfOneByte) {
  TestMachine pc(Config());
  DosFile file;
  Text name = "QUENABEL";
  EXPECT_EQ(OpenWithDefaultExtension(file, 0, name, "pcx"), 0);
  EXPECT_EQ(name, "QUENABEL.pcx");
  EXPECT_EQ(file.recordSize, 1);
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
  EXPECT_EQ(IoResult(), 0);
  Text inMissingFolder = "NOWHERE\\Quenabel";
  EXPECT_EQ(OpenWithDefaultExtension(file, 0, inMissingFolder, "pcx"), 3);
}

}  // namespace
