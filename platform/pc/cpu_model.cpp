#include "platform/pc/cpu_model.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/cpu_costs.h"

namespace {

const CpuModelInfo kModels[] = {
    {CpuModel::k386Dx33, "386dx-33", k386Dx33Bus.clockHz, "i386DX-33 + i387DX"},
    {CpuModel::k486Dx2_66, "486dx2-66", k486Dx2_66Bus.clockHz, "i486DX2-66"},
    {CpuModel::kHost, "host", 0, "the host processor"},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

const CpuModelInfo& CpuModelInfoOf(CpuModel model) {
  for (const CpuModelInfo& info : kModels) {
    if (info.model == model) return info;
  }
  throw std::invalid_argument("unknown processor model");
}

std::span<const CpuModelInfo> CpuModels() { return kModels; }

uint64_t ModelCycles(CpuModel model, uint64_t packedCycles) {
  switch (model) {
    case CpuModel::k386Dx33:
      return packedCycles & 0xFFFF'FFFFu;
    case CpuModel::k486Dx2_66:
      return packedCycles >> 32;
    case CpuModel::kHost:
      break;
  }
  return 0;
}

std::optional<CpuModel> CpuModelNamed(std::string_view name) {
  for (const CpuModelInfo& info : kModels) {
    if (EqualsIgnoringCase(info.name, name)) return info.model;
  }
  return std::nullopt;
}

std::string_view CpuModelNames() { return "386dx-33, 486dx2-66 or host"; }
