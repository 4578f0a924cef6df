// The fuzzer's seed and regression inputs, replayed through the loader on every run: each ends
// in a load, a report or the runtime's stop, with nothing written past the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/image/pcx_fixture.h"
#include "tests/support/test_machine.h"

namespace {

TEST(PcxCorpus, EveryInputEndsCleanlyWithinItsTarget) {
  const std::filesystem::path corpus = ROTDEMO_SOURCE_DIR "/fuzz/corpus/pcx";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    TempFolder folder;
    folder.Write("QUENABEL.PCX", ReadWholeFile(entry.path()));
    TestMachine pc(InFolder(folder.path()));
    StartLoaderUnits();
    const FarPtr target = GetMem(10000 + 64);
    uint8_t* guard = MemoryAt(target, 10000 + 64) + 10000;
    std::fill(guard, guard + 64, 0xEE);
    const int exitCode = pc.Run([&] { LoadPcx(target, 100, 100, Cp437("Quenabel")); });
    EXPECT_TRUE(exitCode == -1 || exitCode == 1 || exitCode == 100) << exitCode;
    EXPECT_TRUE(std::all_of(guard, guard + 64, [](uint8_t b) { return b == 0xEE; }));
    ++inputs;
  }
  EXPECT_GE(inputs, 10);
}

}  // namespace
