// The processor models that can run the program: a period PC, whose costs (cpu_costs.h) pace
// the program through the cycle meter, or the host itself, where the charges are not read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class CpuModel { k386Dx33, k486Dx2_66, kHost };

struct CpuModelInfo {
  CpuModel model;
  std::string_view name;        // as ROTDEMO_CPU spells it
  uint64_t clockHz;             // 0 for the host
  std::string_view chips = "";  // what it stands for, as a person reads it (the readout)
};

const CpuModelInfo& CpuModelInfoOf(CpuModel model);

// Every model, the default first, for a front end that offers a choice.
std::span<const CpuModelInfo> CpuModels();

// The model's cycles in a packed count of the cycle meter (cycle_meter.h); 0 for the host.
uint64_t ModelCycles(CpuModel model, uint64_t packedCycles);

// The model of a ROTDEMO_CPU name, matched without regard to case.
std::optional<CpuModel> CpuModelNamed(std::string_view name);

// The names of all models, for messages.
std::string_view CpuModelNames();
