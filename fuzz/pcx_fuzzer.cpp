// libFuzzer target for LoadPcx: each input is the picture file, loaded on a fresh emulated PC
// into the demonstration's 100 x 100 target. A report or a runtime stop (ProgramExit) is a
// normal end; a crash, a sanitizer finding or an exception of another kind is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/reports.h"
#include "image/byte_reader.h"
#include "image/pcx.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/pc/machine.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pcx-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Folder() / "QUENABEL.PCX", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  MachineConfig config;
  config.currentDirectory = Folder();
  Machine machine(config);
  MachineScope scope(machine);
  InitConsole();
  InitReports();
  ImageFile = DosFile{};
  try {
    const FarPtr target = GetMem(10000);
    LoadPcx(target, 100, 100, Cp437("Quenabel"));
  } catch (const ProgramExit&) {
  }
  return 0;
}
