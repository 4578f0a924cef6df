// The processor models that can run the program: a period PC, whose costs (cpu_costs.h) pace
// the program through the cycle meter, or the host itself, where the charges are not read. One
// list, which the settings, their messages and every front end read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/cpu_costs.h"

enum class CpuModel { k386Dx33, k486Dx2_66, kPentium90, kHost };

struct CpuModelInfo {
  CpuModel model;
  std::string_view name;        // as ROTDEMO_CPU spells it
  std::optional<PeriodPc> pc;   // the cost table's column; none for the host
  uint64_t clockHz;             // 0 for the host
  std::string_view chips = "";  // what it stands for, as a person reads it (the readout)
};

// Every model, the default (the i386DX-33) first.
std::span<const CpuModelInfo> CpuModels();

const CpuModelInfo& CpuModelInfoOf(CpuModel model);

// The model of a ROTDEMO_CPU name, matched without regard to case.
std::optional<CpuModel> CpuModelNamed(std::string_view name);

// The names of all models, for messages: "386dx-33, 486dx2-66, pentium-90 or host".
std::string CpuModelNames();
