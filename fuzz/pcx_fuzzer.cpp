// libFuzzer target for LoadPcx: each input is the picture file and the target it is loaded into
// (pcx_fuzz_input.h), on a fresh emulated PC. A report or a runtime stop (ProgramExit) is a
// normal end; a crash, a sanitizer finding (a write outside the loader's areas among them), a
// written guard or an exception of another kind is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "fuzz/pcx_fuzz_input.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"

namespace {

void RemoveFolder();

// The folder that serves as the current directory, removed when the fuzzer exits: the removal is
// registered after the path is built, so that it runs before the path's own destructor.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pcx-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
  return folder;
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<PcxFuzzInput> input = SplitPcxFuzzInput({data, size});
  if (!input) return -1;  // not an input: kept out of the corpus
  std::ofstream(Folder() / "QUENABEL.PCX", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(input->file.data()),
             static_cast<std::streamsize>(input->file.size()));
  MachineConfig config;
  config.currentDirectory = Folder();
  config.freeMemoryBytes = PcxFuzzFreeMemory(*input);
  Machine machine(config);
  MachineScope scope(machine);
  InitConsole();
  InitReports();
  ImageFile = DosFile{};
  PcxFuzzArea area(*input);
  try {
    LoadPcx(area.target(), input->targetWidth, input->targetHeight, Cp437("Quenabel"));
  } catch (const ProgramExit&) {
  }
  if (!area.GuardIntact()) std::abort();
  return 0;
}
