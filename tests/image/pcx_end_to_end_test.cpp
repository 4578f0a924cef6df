// The built program refusing pictures and running short of memory for the reader, headless,
// with the report on standard error and the loader's exit code.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/rotdemo_process.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string standardError;  // UTF-8, as the host writes the text screen's report
};

// Runs rotdemo in folder with a clean environment: the headless display plus the settings given.
ProgramRun RunRotdemo(const TempFolder& folder, ProcessSettings settings = {}) {
  settings.emplace("ROTDEMO_DISPLAY", "headless");
  const ProcessRun run = RunRotdemoProcess(
      folder.path(), RotdemoEnvironment(settings, InheritedEnvironment::kSanitizerOptionsOnly));
  return {run.exitCode, run.standardError};
}

TEST(RotdemoWithAPicture, RefusedHeaderIsTheLoadersReportAndExitCode1) {
  TempFolder folder;
  PcxFixture pcx = PictureFixture(100, 100, PatternPixels(100, 100));
  pcx.version = 3;
  folder.Write("Quenabel.pcx", pcx.FileBytes());
  const ProgramRun run = RunRotdemo(folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.standardError.find("Erreur lors de l'affichage de l'image PCX 'Quenabel.pcx' :\n"),
            std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("└> Version de l'image non supportée (demandée : 3.0).\n"),
            std::string::npos);
}

TEST(RotdemoWithAPicture, PictureLargerThanTheSourceImageIsRefusedWithTheSizeMessage) {
  TempFolder folder;
  folder.Write("QUENABEL.PCX", PictureFixture(320, 200, PatternPixels(320, 200)).FileBytes());
  const ProgramRun run = RunRotdemo(folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.standardError.find("└> L'image doit avoir une taille de 320x200 ou 256x256 pixels.\n"),
      std::string::npos)
      << run.standardError;
}

TEST(RotdemoWithAPicture, NoMemoryLeftForTheReaderIsItsReportAndExitCode1) {
  TempFolder folder;
  folder.Write("Quenabel.pcx", ReadWholeFile(ROTDEMO_SOURCE_DIR "/assets/Quenabel.pcx"));
  const ProgramRun run = RunRotdemo(folder, {{"ROTDEMO_FREE_MEMORY", "74000"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.standardError.find("Erreur lors de l'allouage du tampon de lecture dans le fichier :\n"
                             "└> Mémoire libre insuffisante.\n"
                             "(manque:256 octets)\n"),
      std::string::npos)
      << run.standardError;
}

}  // namespace
