// The built program with the VESA settings in its environment: the report on standard error and
// the exit code, a refused setting, and a run started in a VESA mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/rotdemo_process.h"

namespace {

struct Outcome {
  int exitCode = -1;  // -1: killed at the run limit, or not a normal exit
  std::string standardError;
};

// Runs the program in the folder of the picture, headless and in virtual time, with the test's
// environment except its ROTDEMO_ settings, and then the given settings.
Outcome RunProgram(const std::vector<std::string>& settings) {
  ProcessSettings variables{{"ROTDEMO_DISPLAY", "headless"}, {"ROTDEMO_TIMING", "virtual"}};
  for (const std::string& setting : settings) {
    const std::size_t equals = setting.find('=');
    variables[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  const ProcessRun run =
      RunRotdemoProcess(ROTDEMO_SOURCE_DIR "/assets", RotdemoEnvironment(variables));
  return {run.exitCode, run.standardError};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(VesaSettingsRun, NoVesaGivesTheVesaReportEvenWithoutFreeMemory) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE=none", "ROTDEMO_FREE_MEMORY=0"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError,
                       "Erreur VESA lors de la lecture des information sur le VESA (Video "
                       "Electronics :"))
      << outcome.standardError;
  EXPECT_TRUE(Contains(outcome.standardError, "\xE2\x94\x94> Erreur VESA inconnue (0h)."));
}

TEST(VesaSettingsRun, Version1Point1IsRefused) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE=1.1"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError,
                       "Version du VESA 1.2 au minimum demand\xC3\xA9"
                       "e."))
      << outcome.standardError;
}

TEST(VesaSettingsRun, ListWithout320x200x8IsRefused) {
  const Outcome outcome =
      RunProgram({"ROTDEMO_VBE_MODES=101h:640x480x8,150h:320x200x8:unsupported"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.standardError, "Mode vid\xC3\xA9o (320x200x8) introuvable."))
      << outcome.standardError;
}

TEST(VesaSettingsRun, RefusedSettingNamesTheVariable) {
  const Outcome outcome = RunProgram({"ROTDEMO_VBE_MODES=101h:640x480x7"});
  EXPECT_EQ(outcome.exitCode, 64);
  EXPECT_TRUE(Contains(outcome.standardError, "ROTDEMO_VBE_MODES")) << outcome.standardError;
  EXPECT_TRUE(Contains(outcome.standardError, "bits per pixel")) << outcome.standardError;
}

TEST(VesaSettingsRun, StartedInMode101hTheDemonstrationRunsToItsEnd) {
  const Outcome outcome = RunProgram({"ROTDEMO_START_MODE=101h", "ROTDEMO_KEYS=2,4,6"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
}

}  // namespace
