// How an emulated PC is built: its timing, processor, free memory, current directory (and the
// files the host lends it), VESA BIOS and start mode. The settings fill it; the machine (machine.h)
// is built from it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/pc/clock.h"
#include "platform/pc/cpu_model.h"
#include "platform/pc/dos_file_system.h"
#include "platform/pc/dos_heap.h"
#include "platform/pc/vbe_bios.h"

constexpr uint32_t kDefaultFreeMemory = kMaxFreeMemory;

struct MachineConfig {
  Timing timing = Timing::kVirtual;
  CpuModel cpu = CpuModel::kHost;  // the tests' machines; the program's settings default to the 386
  uint32_t freeMemoryBytes = kDefaultFreeMemory;
  std::filesystem::path currentDirectory = ".";
  std::vector<DiskFile> memoryFiles{};  // files of the root folder lent by the host, read only
  VbeConfig vbe{true, 0x0200, DefaultVbeModes()};
  uint16_t startMode = 0x03;
  HostClock* hostClock = nullptr;  // the operating system's when none is given
};
