// The processor models that can run the program: a period PC, whose costs (cpu_costs.h) pace
// the program through the cycle meter, or the host itself, where the charges are not read. One
// list, made from the period PCs' table and the host after them, which the settings, their
// messages, the help and every front end read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/cpu_costs.h"

// A period model is numbered as its PC's column; the host comes after them.
enum class CpuModel : uint8_t { kHost = static_cast<uint8_t>(kPeriodPcCount) };

constexpr CpuModel ModelOf(PeriodPc pc) { return static_cast<CpuModel>(pc); }

// The program's default: the first period PC, the i386DX-33.
constexpr CpuModel kDefaultCpuModel = ModelOf(PeriodPcAt(0));

struct CpuModelInfo {
  CpuModel model;
  std::string_view name;        // as ROTDEMO_CPU spells it
  std::optional<PeriodPc> pc;   // the cost table's column; none for the host
  uint64_t clockHz;             // 0 for the host
  std::string_view chips = "";  // what it stands for, as a person reads it (the readout)
};

constexpr std::size_t kCpuModelCount = kPeriodPcCount + 1;

constexpr std::array<CpuModelInfo, kCpuModelCount> MakeCpuModels() {
  std::array<CpuModelInfo, kCpuModelCount> models{};
  for (std::size_t column = 0; column < kPeriodPcCount; ++column) {
    const PeriodPc pc = PeriodPcAt(column);
    models[column] = {ModelOf(pc), RowOf(pc).name, pc, RowOf(pc).bus.clockHz, RowOf(pc).chips};
  }
  models.back() = {CpuModel::kHost, "host", std::nullopt, 0, "the host processor"};
  return models;
}

inline constexpr std::array<CpuModelInfo, kCpuModelCount> kCpuModels = MakeCpuModels();

// Every model, the default first.
constexpr std::span<const CpuModelInfo> CpuModels() { return kCpuModels; }

constexpr const CpuModelInfo& CpuModelInfoOf(CpuModel model) {
  return kCpuModels.at(static_cast<std::size_t>(model));
}

// The model of a ROTDEMO_CPU name, matched without regard to case.
std::optional<CpuModel> CpuModelNamed(std::string_view name);

// The names of all models, for messages: "386dx-33, 486dx2-66, pentium-90 or host".
std::string CpuModelNames();
