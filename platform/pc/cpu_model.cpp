#include "platform/pc/cpu_model.h"

#include <stdexcept>

#include "platform/text.h"

namespace {

constexpr CpuModelInfo PeriodModel(CpuModel model, std::string_view name, PeriodPc pc,
                                   std::string_view chips) {
  return {model, name, pc, BusOf(pc).clockHz, chips};
}

const CpuModelInfo kModels[] = {
    PeriodModel(CpuModel::k386Dx33, "386dx-33", PeriodPc::k386Dx33, "i386DX-33 + i387DX"),
    PeriodModel(CpuModel::k486Dx2_66, "486dx2-66", PeriodPc::k486Dx2_66, "i486DX2-66"),
    PeriodModel(CpuModel::kPentium90, "pentium-90", PeriodPc::kPentium90, "Pentium 90"),
    {CpuModel::kHost, "host", std::nullopt, 0, "the host processor"},
};

}  // namespace

std::span<const CpuModelInfo> CpuModels() { return kModels; }

const CpuModelInfo& CpuModelInfoOf(CpuModel model) {
  for (const CpuModelInfo& info : kModels) {
    if (info.model == model) return info;
  }
  throw std::invalid_argument("unknown processor model");
}

std::optional<CpuModel> CpuModelNamed(std::string_view name) {
  for (const CpuModelInfo& info : kModels) {
    if (EqualsIgnoringCase(info.name, name)) return info.model;
  }
  return std::nullopt;
}

// "a, b or c".
std::string CpuModelNames() {
  std::string joined;
  for (std::size_t i = 0; i < std::size(kModels); ++i) {
    if (i > 0) joined += i + 1 == std::size(kModels) ? " or " : ", ";
    joined += kModels[i].name;
  }
  return joined;
}
