// The fuzzer's seed and regression inputs, replayed through the loader on every run, each into
// the target its trailer chooses: each ends in a load, a report or the runtime's stop, with
// nothing written past the target, and a seed named for its outcome ends in that one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/pcx_fuzz_input.h"
#include "image/pcx.h"
#include "platform/text.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kLoaded = -1;
constexpr int kReported = 1;
constexpr int kShortRead = 100;

// The outcome a seed's name promises, or 0 for an input named otherwise.
int NamedOutcome(const std::string& name) {
  if (name.starts_with("loads_")) return kLoaded;
  if (name.starts_with("refuses_")) return kReported;
  if (name.starts_with("stops_")) return kShortRead;
  return 0;
}

TEST(PcxCorpus, EveryInputEndsAsNamedWithinItsTarget) {
  const std::filesystem::path corpus = ROTDEMO_SOURCE_DIR "/fuzz/corpus/pcx";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const Bytes bytes = ReadWholeFile(entry.path());
    const std::optional<PcxFuzzInput> input = SplitPcxFuzzInput(bytes);
    ASSERT_TRUE(input.has_value());
    TempFolder folder;
    folder.Write("QUENABEL.PCX", Bytes(input->file.begin(), input->file.end()));
    MachineConfig config = InFolder(folder.path());
    config.freeMemoryBytes = PcxFuzzFreeMemory(*input);
    TestMachine pc(config);
    StartLoaderUnits();
    PcxFuzzArea area(*input);
    const int exitCode = pc.Run([&] {
      LoadPcx(area.target(), input->targetWidth, input->targetHeight, Cp437("Quenabel"));
    });
    if (NamedOutcome(name) != 0) {
      EXPECT_EQ(exitCode, NamedOutcome(name));
    } else {
      EXPECT_TRUE(exitCode == kLoaded || exitCode == kReported || exitCode == kShortRead)
          << exitCode;
    }
    EXPECT_TRUE(area.GuardIntact());
    ++inputs;
  }
  EXPECT_GE(inputs, 30);
}

}  // namespace
