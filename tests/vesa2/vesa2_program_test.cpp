// The VESA checks at the program's start: a refused machine gets the VESA report and exit code
// 1 before the memory check; a machine started in a VESA mode has it prepared, and the
// demonstration runs.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.h"
#include "tests/vesa2/vesa_fixture.h"
#include "vesa2/vesa2.h"

namespace {

class ProgramTest : public VesaTest {
 protected:
  static MachineConfig WithPicture(MachineConfig config) {
    config.currentDirectory = ROTDEMO_SOURCE_DIR "/assets";
    return config;
  }
};

TEST_F(ProgramTest, MachineWithoutVesaIsRefusedBeforeTheMemoryCheck) {
  MachineConfig config = WithPicture({});
  config.vbe.present = false;
  config.freeMemoryBytes = 0;
  Start(config);
  ExpectReport(RotdemoProgram, "la lecture des information sur le VESA (Video Electronics",
               "Erreur VESA inconnue (0h)");
  EXPECT_EQ(test().standardOutput(), "");  // not the memory message
}

TEST_F(ProgramTest, Version1Point1IsRefused) {
  Start(WithPicture(VesaConfig(DefaultVbeModes(), 0x03, 0x0101)));
  ExpectReport(RotdemoProgram, "l'initialisation de l'unité Vesa2",
               "Version du VESA 1.2 au minimum demandée");
}

TEST_F(ProgramTest, ListWithout320x200x8IsRefused) {
  Start(WithPicture(VesaConfig({Mode(0x101, 640, 480, 8), Mode(0x10E, 320, 200, 16)})));
  ExpectReport(RotdemoProgram, "la recherche d'un mode vidéo",
               "Mode vidéo (320x200x8) introuvable");
}

TEST_F(ProgramTest, StartedInMode101hTheModeIsPreparedAndTheDemonstrationRuns) {
  TestMachine& pc = Start(WithPicture(VesaConfig(DefaultVbeModes(), 0x101)));
  for (uint64_t retrace : {2, 4, 6}) pc.TypeAtRetrace(retrace, ' ', 0x39);
  EXPECT_EQ(pc.Run(RotdemoProgram), 0);
  EXPECT_EQ(CurrentMode, 0x101);
  EXPECT_EQ(PageSize, 640 * 480);
  EXPECT_EQ(LastPage, 9);
  EXPECT_EQ(pc.machine().videoBios().CurrentMode(), 0x03);  // the program's own end
}

}  // namespace
