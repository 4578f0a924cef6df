#include "platform/pc/cpu_model.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

constexpr CpuModelInfo PeriodModel(CpuModel model, std::string_view name,
                                   std::string_view processor, PeriodPc pc,
                                   std::string_view chips) {
  return {model, name, processor, pc, BusOf(pc).clockHz, chips};
}

const CpuModelInfo kModels[] = {
    PeriodModel(CpuModel::k386Dx33, "386dx-33", "Intel i386DX at 33 MHz with an i387DX",
                PeriodPc::k386Dx33, "i386DX-33 + i387DX"),
    PeriodModel(CpuModel::k486Dx2_66, "486dx2-66", "Intel i486DX2 at 66 MHz", PeriodPc::k486Dx2_66,
                "i486DX2-66"),
    PeriodModel(CpuModel::kPentium90, "pentium-90", "Intel Pentium at 90 MHz", PeriodPc::kPentium90,
                "Pentium 90"),
    {CpuModel::kHost, "host", "the host itself, at its own speed", std::nullopt, 0,
     "the host processor"},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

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

namespace {

// "a, b or c", of the models that pass the filter.
template <typename Filter>
std::string JoinedNames(Filter keep) {
  std::vector<std::string_view> names;
  for (const CpuModelInfo& info : kModels) {
    if (keep(info)) names.push_back(info.name);
  }
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " or " : ", ";
    joined += names[i];
  }
  return joined;
}

}  // namespace

std::string CpuModelNames() {
  return JoinedNames([](const CpuModelInfo&) { return true; });
}

std::string PeriodModelNames() {
  return JoinedNames([](const CpuModelInfo& info) { return info.pc.has_value(); });
}
